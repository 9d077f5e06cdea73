# The Debian package: `cpack -G DEB` in the build folder (scripts/package does it all) makes
# pembrask_VERSION_ARCH.deb of what the install() rules put under /usr: both programs, the
# blastall layer, the manual, the example with its database, the desktop entry and icon.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pembrask)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pembrask")
set(CPACK_PACKAGE_CONTACT "Pembrask developers <pembrask@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check candidate DNA microarray probes with BLAST")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pembrask reads the table of candidate probes that a probe design program wrote, searches\n"
    "every probe with BLAST against the genes of an organism, and keeps a probe only when it\n"
    "binds its own target well and binds nowhere else too well. A window shows the genes and\n"
    "probes as they are checked; pembrask-cli does the same without one. Each run leaves an\n"
    "HTML report with charts. The example (Staphylococcus aureus N315) comes with it:\n"
    "'pembrask-cli init DIR' makes a workspace to try it in.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt 6, the C++ runtime) as dpkg-shlibdeps finds them, and
# what they start or load by name: BLAST+ for every search, Qt's platform plugins to open the
# window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncbi-blast+, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium | www-browser, pdf-viewer")
include(CPack)
