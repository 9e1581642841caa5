# The tests of the Windows cross build, run under Wine by
# scripts/test.d/windows.sh.  GoogleTest is compiled with the cross compiler
# from the sources Debian's libgtest-dev ships (RYAPI_GTEST_SOURCE).
set(RYAPI_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${RYAPI_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

add_executable(test_windows ${CMAKE_CURRENT_SOURCE_DIR}/windows/host_names_test.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/zip/zip_builder.cpp)
target_include_directories(test_windows PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The program calls the library's objects directly (not through the DLL's
# import table).
target_compile_definitions(test_windows PRIVATE RYAPI_BUILD)
target_link_libraries(test_windows PRIVATE ryapi_static gtest_main)
target_link_options(test_windows PRIVATE -static -static-libgcc -static-libstdc++)
