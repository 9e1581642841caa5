# The extractor inflates small and medium members with libdeflate (whole
# buffers) and streams large ones through zlib.  The test builders and the
# ZIP benchmark use zlib too; they get it through ryapi_static.
if(WIN32)
  # Neither library has a mingw build in Debian: zlib is built from the
  # sources named by RYAPI_ZLIB_SOURCE (the copy inside Debian's
  # binutils-source), and the whole-buffer path runs on zlib through the
  # small libdeflate-shaped adapter of cmake/zlib-whole.
  include(${CMAKE_SOURCE_DIR}/cmake/zlib-windows.cmake)
  target_include_directories(ryapi_objects PRIVATE ${CMAKE_SOURCE_DIR}/cmake/zlib-whole)
  target_link_libraries(ryapi_objects PRIVATE ZLIB::ZLIB)
  list(APPEND RYAPI_LINK_LIBS ZLIB::ZLIB)
else()
  find_library(RYAPI_LIBDEFLATE deflate REQUIRED)
  find_path(RYAPI_LIBDEFLATE_INCLUDE libdeflate.h REQUIRED)
  find_package(ZLIB REQUIRED)
  target_include_directories(ryapi_objects PRIVATE ${RYAPI_LIBDEFLATE_INCLUDE})
  target_link_libraries(ryapi_objects PRIVATE ZLIB::ZLIB)
  list(APPEND RYAPI_LINK_LIBS ${RYAPI_LIBDEFLATE} ZLIB::ZLIB)
endif()
