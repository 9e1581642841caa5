# Downloads through the network module: the module from the build tree and
# the loopback printer double of the module's own tests.
target_sources(test_download PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/xio/printer_double.cpp)
if(TARGET ORVXIO)
  add_dependencies(test_download ORVXIO)
  target_compile_definitions(test_download PRIVATE XIO_MODULE_PATH="$<TARGET_FILE:ORVXIO>")
else()
  target_compile_definitions(test_download PRIVATE XIO_MODULE_PATH="")
endif()
