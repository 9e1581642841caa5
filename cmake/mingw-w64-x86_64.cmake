# Cross-builds RyApiW32.dll for 64-bit Windows with mingw-w64 (Debian:
# g++-mingw-w64-x86-64-posix, mingw-w64-tools):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model gives std::thread and std::mutex; winpthread is
# linked statically, so the DLL needs nothing beyond the system's DLLs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RYAPI_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
