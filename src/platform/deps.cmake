# The print spooler (cups.cpp) talks to CUPS through libcups.
find_package(Cups REQUIRED)
target_include_directories(ryapi_objects PRIVATE ${CUPS_INCLUDE_DIR})
list(APPEND RYAPI_LINK_LIBS ${CUPS_LIBRARIES})
