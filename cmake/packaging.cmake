# What `cmake --install` puts under the prefix, and the Debian packages that
# `cpack -G DEB` makes from it:
#   library:  libRyApiW32.so.1 (+ .so.1.0.0), libORVXIO.so
#   dev:      RyApi.h, libRyApiW32.so, ryapi.pc, RyApiConfig*.cmake (RyApi::RyApi)
#   tool:     bin/ryapi
include(CMakePackageConfigHelpers)

install(TARGETS RyApiW32 EXPORT RyApiTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev)
if(TARGET RyApiW32_static)
  install(TARGETS RyApiW32_static EXPORT RyApiTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/include/RyApi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# CMake: find_package(RyApi) gives the imported target RyApi::RyApi.
set(RYAPI_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/RyApi)
install(EXPORT RyApiTargets NAMESPACE RyApi:: DESTINATION ${RYAPI_CMAKE_DIR} COMPONENT dev)
file(WRITE ${CMAKE_BINARY_DIR}/RyApiConfig.cmake.in [=[
@PACKAGE_INIT@
include("${CMAKE_CURRENT_LIST_DIR}/RyApiTargets.cmake")
if(NOT TARGET RyApi::RyApi)
  add_library(RyApi::RyApi INTERFACE IMPORTED)
  set_target_properties(RyApi::RyApi PROPERTIES INTERFACE_LINK_LIBRARIES RyApi::RyApiW32)
endif()
check_required_components(RyApi)
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/RyApiConfig.cmake.in ${CMAKE_BINARY_DIR}/RyApiConfig.cmake
  INSTALL_DESTINATION ${RYAPI_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/RyApiConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/RyApiConfig.cmake ${CMAKE_BINARY_DIR}/RyApiConfigVersion.cmake
  DESTINATION ${RYAPI_CMAKE_DIR} COMPONENT dev)

# pkg-config: `pkg-config --cflags --libs ryapi`.
# The prefix is found from the file's own place, so an install under any
# --prefix (or DESTDIR) gives correct paths.
file(RELATIVE_PATH RYAPI_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
file(WRITE ${CMAKE_BINARY_DIR}/ryapi.pc.in [=[
prefix=${pcfiledir}/@RYAPI_PC_TO_PREFIX@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: ryapi
Description: Printer utility library: print jobs, fonts, macros, metrics, configuration files, ZIP
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lRyApiW32
Cflags: -I${includedir}
]=])
configure_file(${CMAKE_BINARY_DIR}/ryapi.pc.in ${CMAKE_BINARY_DIR}/ryapi.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ryapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Removal: `cmake --build <dir> --target uninstall` removes every file the
# last install wrote (listed in install_manifest.txt).
if(NOT TARGET uninstall)
  file(WRITE ${CMAKE_BINARY_DIR}/uninstall.cmake [=[
set(manifest "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "nothing installed from this build (no ${manifest})")
endif()
file(STRINGS "${manifest}" files)
foreach(f ${files})
  if(EXISTS "$ENV{DESTDIR}${f}" OR IS_SYMLINK "$ENV{DESTDIR}${f}")
    message(STATUS "Removing $ENV{DESTDIR}${f}")
    file(REMOVE "$ENV{DESTDIR}${f}")
  endif()
endforeach()
]=])
  add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/uninstall.cmake)
endif()

# Debian packages: one per component.
set(CPACK_PACKAGE_NAME ryapi)
set(CPACK_PACKAGE_VENDOR "the RyApi developers")
set(CPACK_PACKAGE_CONTACT "RyApi developers <ryapi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Printer utility library with a flat C interface")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library dev tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libryapi1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libcups2, zlib1g, libdeflate0")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libryapi-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libryapi1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ryapi-tools)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libryapi1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "RyApi printer utility library (shared library and network module)")
set(CPACK_COMPONENT_DEV_DESCRIPTION "RyApi development files (header, pkg-config and CMake package files)")
set(CPACK_COMPONENT_TOOL_DESCRIPTION "ryapi, the command-line tool of the RyApi library")
include(CPack)
