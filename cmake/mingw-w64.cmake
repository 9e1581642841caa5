# The part of the mingw-w64 toolchain files (mingw-w64-i686.cmake,
# mingw-w64-x86_64.cmake) that is the same for both: the compilers of
# RYAPI_MINGW_PREFIX (posix thread model) and the search in its root only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${RYAPI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RYAPI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RYAPI_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RYAPI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
