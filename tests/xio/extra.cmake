# The module under test is loaded from the build tree; its configuration
# parser is also compiled in so its rules can be tested directly.
if(TARGET ORVXIO)
  add_dependencies(test_xio ORVXIO)
  target_sources(test_xio PRIVATE ${CMAKE_SOURCE_DIR}/plugins/xio/xio_config.cpp
                                  ${CMAKE_SOURCE_DIR}/plugins/xio/xio_os_posix.cpp)
  target_include_directories(test_xio PRIVATE ${CMAKE_SOURCE_DIR}/plugins/xio)
  target_compile_definitions(test_xio PRIVATE XIO_MODULE_PATH="$<TARGET_FILE:ORVXIO>"
    RYAPI_XIO_DEFAULT_CONFIG="${CMAKE_INSTALL_FULL_SYSCONFDIR}/ryapi/xio.conf")
endif()
