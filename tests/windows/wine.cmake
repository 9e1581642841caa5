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
                            ${CMAKE_CURRENT_SOURCE_DIR}/windows/delivery_test.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/zip/zip_builder.cpp)
target_include_directories(test_windows PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The program calls the library's objects directly (not through the DLL's
# import table).
target_compile_definitions(test_windows PRIVATE RYAPI_BUILD)
target_link_libraries(test_windows PRIVATE ryapi_static gtest_main)
target_link_options(test_windows PRIVATE -static -static-libgcc -static-libstdc++)

# The subsystem tests that run on Windows too, one program per folder as in
# the POSIX build (test_<folder>.exe), with the shared helpers of
# support/test_util.cpp and their Windows part
# (windows/portable/test_util_win32.cpp).  Cases whose fixtures need a
# POSIX host (permission bits, FIFOs, /dev files, symbolic links, sockets,
# names that differ only in letter case) skip here (RYTEST_NEEDS_POSIX_HOST).
add_library(ryapi_wine_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/test_util.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/windows/portable/test_util_win32.cpp)
target_include_directories(ryapi_wine_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(ryapi_wine_support PUBLIC RYAPI_BUILD
  RYAPI_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}" RYAPI_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
target_link_libraries(ryapi_wine_support PUBLIC ryapi_static gtest)
set(RYAPI_WINE_TESTS
  "config:ini_test.cpp"
  "files:byte_view_test.cpp fileutil_test.cpp"
  "fonts:afm_parser_test.cpp afm_seeds_test.cpp softfont_test.cpp pfm_writer_test.cpp queryinfo_test.cpp"
  "zip:methods_test.cpp unshrink_test.cpp legacy_encoders.cpp zip_builder.cpp extract_test.cpp"
  "output:framing_test.cpp printer_name_test.cpp result_text_test.cpp copy_modes_test.cpp"
  "search:demos_macros_test.cpp fonts_test.cpp glue_test.cpp memory_test.cpp realfonts_test.cpp walk_test.cpp")
foreach(entry ${RYAPI_WINE_TESTS})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 files)
  separate_arguments(files)
  list(TRANSFORM files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  add_executable(test_${folder} ${files})
  target_include_directories(test_${folder} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_link_libraries(test_${folder} PRIVATE ryapi_wine_support gtest_main)
  target_link_options(test_${folder} PRIVATE -static -static-libgcc -static-libstdc++)
endforeach()
