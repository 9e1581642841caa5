# The search benchmark builds its PCL soft fonts and PFM files with the test
# fixture builders.
target_include_directories(bench_search PRIVATE ${CMAKE_SOURCE_DIR}/tests)
