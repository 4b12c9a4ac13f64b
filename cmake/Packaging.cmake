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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its platform plugins in a package of their own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
