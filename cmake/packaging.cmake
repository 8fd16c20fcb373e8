# The Debian package (CPack DEB): `cmake --build --preset release --target package` writes
# corvane_<version>_<arch>.deb into the build folder. The install rules of the programs, the
# desktop entry, the icons, the AppStream metainfo and the man pages decide what it holds.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "corvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Pellan")
set(CPACK_PACKAGE_CONTACT "Corvane developers <dev@corvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fills the station data of ham radio ADIF logs from a callbook")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane reads a station log in ADIF, looks up the worked station of every\n"
    "QSO in an online callbook (the QRZ XML data service or the HamQTH XML\n"
    "service), fills in or corrects name, address, QTH, grid square, state,\n"
    "county, DXCC entity, CQ and ITU zone, latitude/longitude and more under\n"
    "per-field override policies, and writes the updated log to a new ADIF file.\n"
    "It comes as a Qt 6 desktop program, corvane, and a command-line program,\n"
    "corvane-cli.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "corvane")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "hamradio")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The runtime dependencies come from the programs' shared libraries (dpkg-shlibdeps, which
# needs dpkg-dev and file); without it, this list names them as Debian 12 calls them.
find_program(CORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(CORVANE_FILE file)
if(CORVANE_DPKG_SHLIBDEPS AND CORVANE_FILE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    message(STATUS "dpkg-shlibdeps or file not found: the package lists its dependencies by hand")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, libcurl4, libsodium23, libsecret-1-0, libglib2.0-0, libicu72")
endif()
# The password key lives in the desktop keyring when one runs; a key file is the fallback.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")

include(CPack)
