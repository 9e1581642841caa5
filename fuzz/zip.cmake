# The seeds are made by the tests' own archive builder and legacy encoders.
target_sources(fuzz_zip PRIVATE ${CMAKE_SOURCE_DIR}/tests/zip/legacy_encoders.cpp
                                ${CMAKE_SOURCE_DIR}/tests/zip/zip_builder.cpp)
target_link_libraries(fuzz_zip PRIVATE ZLIB::ZLIB)
