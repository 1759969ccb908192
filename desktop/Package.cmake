# The Debian package: cpack -G DEB in the build folder. Its library
# dependencies come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telmora)
set(CPACK_PACKAGE_VENDOR Kestrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrix <telmora@kestrix.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "radio coverage survey of a wireless sensor network")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TELMORA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
"Telmora reads the lines a radio receiver on a serial port sends for every
transmission of a sensor, shows them in a live log and records them in a
coverage record file (.crf). Any record file opens as a sortable report
with one row per sensor: transmissions heard, signal strength, gaps,
intervals and serial number, with CSV exports, charts and printing.

telmora-cli decodes and reports without windows; telmora-sim stands in
for the receiver.")

include(CPack)
