# The conversion benchmark builds its font set with the conversion tests'
# helper (tests/convert/urw_set.h) and reads the PFM files with theirs.
target_include_directories(bench_convert PRIVATE ${CMAKE_SOURCE_DIR}/tests/convert)
target_compile_options(bench_convert PRIVATE -O2)
# The PFM reader of the tests reports bad reads as test failures.
find_package(GTest REQUIRED)
target_link_libraries(bench_convert PRIVATE GTest::gtest)
