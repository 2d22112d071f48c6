# The Debian package, made by CPack from the install rules of cmake/Install.cmake: what
# `cmake --install` puts under the prefix is what the package holds, under /usr.
set(CPACK_PACKAGE_NAME "korvis-export")
set(CPACK_PACKAGE_VENDOR "Korvis")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KORVIS_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KORVIS_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "review bank SMS and hand them to the Korvis finance app")
# Debian shows the long description as it is written: lines of at most 80 columns, a blank line
# between paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Korvis Export is the desktop companion of the Korvis personal-finance phone"
    "app. It reads the bank SMS that an iPhone forwarded into the Messages database,"
    "or the SMS inside a local phone backup, parses them with the phone app's own"
    "bank catalog and rules, lets you review every message and what each rule"
    "pulled out of it, and hands the result to the phone over the local network or"
    "as files."
    ""
    "The package holds the window program, korvis-export, and the command-line tool,"
    "korvis-export-cli, which runs the same reading, parsing and export without a"
    "display.")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the programs link, jemalloc among them, as dpkg-shlibdeps finds them; openssl is
# the tool that makes the transfer session's certificate, which no linker sees.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openssl")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Qt's Wayland platform (without it the window runs through XWayland), the faces the ledger
# prefers, an Ethiopic face for Amharic messages; idevicebackup2 makes phone backups on Linux.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, fonts-inter, fonts-jetbrains-mono, fonts-sil-abyssinica")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libimobiledevice-utils")

include(CPack)
