# The no-memory tests fail malloc too (the blocks handed to callers), through
# the linker's wrapping of the calls the library and the tests make.
target_link_options(test_config PRIVATE -Wl,--wrap=malloc)
