# The no-memory tests fail malloc and calloc too (the list nodes handed to
# callers), through the linker's wrapping of the calls the library makes.
target_link_options(test_data_memory PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc)
