# bench_macros is a plain program (its own main) that renders its print
# file with ghostscript and checks the macro it makes with the filter.
target_compile_options(bench_macros PRIVATE -O2)
target_include_directories(bench_macros PRIVATE ${CMAKE_SOURCE_DIR}/src)
