# The Windows build (mingw-w64): RyApiW32.dll exports exactly the names of
# RyApiW32.def (undecorated), and carries the C and C++ runtimes and
# winpthread inside, so it needs no DLL beyond the system's.
set(RYAPI_WINDOWS_LINK -static -static-libgcc -static-libstdc++)
target_link_options(RyApiW32 PRIVATE ${RYAPI_WINDOWS_LINK} ${CMAKE_SOURCE_DIR}/cmake/RyApiW32.def)
set_target_properties(RyApiW32 PROPERTIES
  PREFIX "" LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/RyApiW32.def)
