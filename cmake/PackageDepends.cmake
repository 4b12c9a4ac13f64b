# Read by cpack: the Debian package's Depends, the packages of the libraries
# that the built program and module link (dpkg-shlibdeps) and the ones no
# library check can find.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
file(STRINGS "${CPACK_HOVERLUX_BINARY_LIST}" binaries)
# dpkg-shlibdeps wants a debian/control, which it does not read for this.
get_filename_component(work "${CPACK_HOVERLUX_BINARY_LIST}" DIRECTORY)
set(work "${work}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-shlibdeps -O ${binaries}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE found
    ERROR_VARIABLE problems)
if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${problems}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_HOVERLUX_EXTRA_DEPENDS}")
file(REMOVE_RECURSE "${work}")
