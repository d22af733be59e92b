# The Debian package: CPack's DEB generator over the install rules beside this file.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read and program the firmware behind a Zenvar WiFi adapter")
set(CPACK_PACKAGE_DESCRIPTION
    "The loader flashes new firmware into the motor controller that sits behind a
Zenvar WiFi adapter, and reads back the firmware version the controller
reports, over UDP.

This package holds the loader's window (zenvar-loader); the flashing
station (zenvar-station), the production line in a window, which flashes
every unit powered on at a place of a bench and logs it by its hardware
address; the same on the command line (zenvar-flash); and a simulated
adapter (zenvar-sim) for trying them without hardware.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# name_version_architecture.deb, as Debian names packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The event sounds the windows play (libcanberra's) are the desktop's sound theme,
# without which they stay silent; the shared database is PostgreSQL, reached through
# its ODBC driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, odbc-postgresql")
set(CPACK_STRIP_FILES ON)
# Permissions as Debian's policy has them, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
