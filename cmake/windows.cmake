# The Windows build (mingw-w64): RyApiW32.dll exports exactly the names of
# RyApiW32.def (undecorated), and carries the C and C++ runtimes and
# winpthread inside, so it needs no DLL beyond the system's.
set(RYAPI_WINDOWS_LINK -static -static-libgcc -static-libstdc++)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit: the functions are __stdcall, so their symbols carry the
  # @<argument bytes> suffix.  The exports are the header's dllexport
  # functions with the suffix cut (--kill-at): the plain names of the .def,
  # each once.  The import library is then rebuilt so that it maps the
  # decorated symbols a caller's compiler emits onto those names.
  set(RYAPI_EXPORTS_DEF ${CMAKE_BINARY_DIR}/RyApiW32.exports.def)
  list(APPEND RYAPI_WINDOWS_LINK -Wl,--kill-at -Wl,--output-def,${RYAPI_EXPORTS_DEF})
  add_custom_command(TARGET RyApiW32 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDLLTOOL=${CMAKE_DLLTOOL} -DEXPORTS_DEF=${RYAPI_EXPORTS_DEF}
            -DDLL_NAME=$<TARGET_FILE_NAME:RyApiW32> -DIMPORT_LIB=$<TARGET_LINKER_FILE:RyApiW32>
            -DWORK_DEF=${CMAKE_BINARY_DIR}/RyApiW32.stdcall.def
            -P ${CMAKE_SOURCE_DIR}/cmake/stdcall-implib.cmake
    VERBATIM)
else()
  list(APPEND RYAPI_WINDOWS_LINK ${CMAKE_SOURCE_DIR}/cmake/RyApiW32.def)
endif()
target_link_options(RyApiW32 PRIVATE ${RYAPI_WINDOWS_LINK})
set_target_properties(RyApiW32 PROPERTIES
  PREFIX "" LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/RyApiW32.def)
