# The sweep builds its archives with the ZIP tests' builder (zlib).
target_sources(test_faults PRIVATE ${CMAKE_SOURCE_DIR}/tests/zip/zip_builder.cpp)
target_link_libraries(test_faults PRIVATE ZLIB::ZLIB)
