# The download benchmark checks its streams with the download test fixtures.
target_include_directories(bench_download PRIVATE ${CMAKE_SOURCE_DIR}/tests)
