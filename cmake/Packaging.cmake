# `cpack -G DEB` (or `make package` at the top) builds hoverlux_<version>_<arch>.deb
# from what `cmake --install` lays down. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF for it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hoverlux)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Hoverlux developers")
set(CPACK_PACKAGE_CONTACT "The Hoverlux developers <packages@hoverlux.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build image rollovers for web pages")
# Lines of at most 80 characters, as lintian asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Hoverlux builds an image rollover: an image on a web page that changes"
    "when the pointer moves over it and, optionally, while the mouse button is"
    "pressed on it, and that may link to a web address. It previews the rollover"
    "in the web browser, shows the code for your own page and saves the script"
    "that code includes.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://hoverlux.org/")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The libraries' packages come from dpkg-shlibdeps, run by cpack on the built
# program and modules (cmake/PackageDepends.cmake). CPack's own run would take
# the modules under usr/lib for a shared library and add maintainer scripts
# that only call ldconfig, which never reads that folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package-binaries.txt
    CONTENT "$<TARGET_FILE:hoverlux>\n$<TARGET_FILE:hoverlux_window>\n$<TARGET_FILE:hoverlux_preview_module>\n")
set(CPACK_HOVERLUX_BINARY_LIST ${PROJECT_BINARY_DIR}/package-binaries.txt)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake)
# The windows' layout is measured with Liberation Sans; most desktops now
# start a Wayland session, whose platform plugin is a package of its own.
# Qt reads WebP and SVG pictures, for their tooltips, through plugins that
# no library check finds.
# The window module reaches Qt's platform windows through its private API,
# whose binary interface holds for one Qt release only.
set(CPACK_HOVERLUX_EXTRA_DEPENDS
    "fonts-liberation2, qt6-wayland, qt6-image-formats-plugins, libqt6svg6, qt6-base-abi (= ${Qt6Core_VERSION})")
# The desktop's opener, through which Preview, Help and the About links reach
# the browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
