# The network kind is asked of a copy of the library with the stand-in
# network module (built by tests/output/extra.cmake) beside it.
add_dependencies(test_output_memory xio_double)
target_compile_definitions(test_output_memory PRIVATE XIO_DOUBLE_PATH="$<TARGET_FILE:xio_double>")
