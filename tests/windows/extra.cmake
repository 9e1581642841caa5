# The ZIP member builder of tests/zip, for the extraction cases.
target_sources(test_windows PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/zip/zip_builder.cpp)
