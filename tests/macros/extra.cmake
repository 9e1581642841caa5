# The loopback printer of the network module tests, and the module itself,
# for downloads that go over the network.
target_sources(test_macros PRIVATE ${CMAKE_SOURCE_DIR}/tests/xio/printer_double.cpp)
target_include_directories(test_macros PRIVATE ${CMAKE_SOURCE_DIR}/tests/xio)
if(TARGET ORVXIO)
  add_dependencies(test_macros ORVXIO)
  target_compile_definitions(test_macros PRIVATE XIO_MODULE_PATH="$<TARGET_FILE:ORVXIO>")
endif()
