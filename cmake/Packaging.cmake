# The Debian package: `cmake --build BUILD --target package` (or cpack in
# BUILD) makes corvane_<version>-1_<arch>.deb of what `cmake --install`
# puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "Corvane developers <decoder@corvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telemetry decoder for the QT7ORB-1 amateur-radio beacon")
set(CPACK_PACKAGE_DESCRIPTION
  "Corvane decodes ground-station logs (.kss: KISS frames carrying AX.25/IPv4/UDP
housekeeping telemetry, with pointing records) of the spacecraft QT7ORB-1
into records of 78 housekeeping channels. The window corvane shows one record
at a time and charts a channel over all records; corvane-cli decodes logs on
the command line and writes CSV, JSON lines and the report of one record.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # corvane_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.example.org/")
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform
# plugins are loaded at run time, so nothing links them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CORVANE_BUILD_UI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()

include(CPack)
