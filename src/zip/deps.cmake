# The extractor inflates small and medium members with libdeflate (whole
# buffers) and streams large ones through zlib.  The test builders and the
# ZIP benchmark use zlib too; they get it through ryapi_static.
find_library(RYAPI_LIBDEFLATE deflate REQUIRED)
find_path(RYAPI_LIBDEFLATE_INCLUDE libdeflate.h REQUIRED)
find_package(ZLIB REQUIRED)
target_include_directories(ryapi_objects PRIVATE ${RYAPI_LIBDEFLATE_INCLUDE})
target_link_libraries(ryapi_objects PRIVATE ZLIB::ZLIB)
list(APPEND RYAPI_LINK_LIBS ${RYAPI_LIBDEFLATE} ZLIB::ZLIB)
