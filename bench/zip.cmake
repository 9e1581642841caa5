# bench_zip is a plain program (its own main) that runs the peer tools.
target_compile_options(bench_zip PRIVATE -O2)
target_include_directories(bench_zip PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
