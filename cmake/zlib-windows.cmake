# zlib for the Windows build, compiled from sources with the cross compiler:
# RYAPI_ZLIB_SOURCE names a directory holding zlib's C files (for one, the
# zlib/ folder of the tarball in Debian's binutils-source package).
set(RYAPI_ZLIB_SOURCE "" CACHE PATH "Directory of the zlib sources for the Windows build")
if(NOT EXISTS "${RYAPI_ZLIB_SOURCE}/inflate.c")
  message(FATAL_ERROR "RYAPI_ZLIB_SOURCE must name a directory with zlib's sources (inflate.c ...)")
endif()
if(NOT TARGET ZLIB::ZLIB)
  set(RYAPI_ZLIB_FILES adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
  list(TRANSFORM RYAPI_ZLIB_FILES PREPEND "${RYAPI_ZLIB_SOURCE}/")
  list(TRANSFORM RYAPI_ZLIB_FILES APPEND ".c")
  add_library(ryapi_zlib STATIC ${RYAPI_ZLIB_FILES})
  target_include_directories(ryapi_zlib SYSTEM PUBLIC ${RYAPI_ZLIB_SOURCE})
  target_compile_options(ryapi_zlib PRIVATE -w)
  add_library(ZLIB::ZLIB ALIAS ryapi_zlib)
endif()
