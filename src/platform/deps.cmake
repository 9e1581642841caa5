# The platform layer's implementation files for the host, chosen here and
# nowhere else: posix.cpp, *_posix.cpp and cups.cpp on POSIX hosts, win32.cpp
# and *_win32.cpp on Windows, and on both every other file (the parts that
# are the same on every host: descriptor.cpp, diagnostics.cpp, file.cpp,
# listing.cpp, rewrite.cpp, wildcard.cpp).  The network module, plugins/xio,
# picks its door file the same way.  Also the host libraries the
# implementation needs.
get_target_property(RYAPI_PLATFORM_SOURCES ryapi_objects SOURCES)
if(WIN32)
  list(FILTER RYAPI_PLATFORM_SOURCES EXCLUDE REGEX "(_posix|/posix|/cups)\\.cpp$")
  set_target_properties(ryapi_objects PROPERTIES SOURCES "${RYAPI_PLATFORM_SOURCES}")
  # The C99 printf of the mingw runtime (%zu, %lld), as on the POSIX host.
  target_compile_definitions(ryapi_objects PUBLIC __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX)
  # The spooler (winspool), the file and module API (kernel32).
  list(APPEND RYAPI_LINK_LIBS winspool)
else()
  list(FILTER RYAPI_PLATFORM_SOURCES EXCLUDE REGEX "(_win32|/win32)\\.cpp$")
  set_target_properties(ryapi_objects PROPERTIES SOURCES "${RYAPI_PLATFORM_SOURCES}")
  # The print spooler (cups.cpp) talks to CUPS through libcups.
  find_package(Cups REQUIRED)
  target_include_directories(ryapi_objects PRIVATE ${CUPS_INCLUDE_DIR})
  list(APPEND RYAPI_LINK_LIBS ${CUPS_LIBRARIES})
endif()
