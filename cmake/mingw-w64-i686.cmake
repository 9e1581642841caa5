# Cross-builds RyApiW32.dll for 32-bit Windows with mingw-w64 (Debian:
# g++-mingw-w64-i686-posix, mingw-w64-tools):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# The posix thread model gives std::thread and std::mutex; winpthread is
# linked statically, so the DLL needs nothing beyond the system's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RYAPI_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${RYAPI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RYAPI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RYAPI_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RYAPI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
