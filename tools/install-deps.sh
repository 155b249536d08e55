#!/bin/sh
# Installs what Tarsel needs to build, run and test on Debian 12: the compiler, Qt 6 and 7-Zip,
# then the tools the tests check with (clang, clang-format, shellcheck, lintian, appstreamcli,
# man; FAT32 and exFAT images made and mounted through their FUSE drivers) and the Windows
# cross-build (mingw-w64, wine; ninja, rsvg-convert and NSIS for tools/build-windows.sh).
set -e
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    cmake g++ make qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl1-mesa-dev 7zip \
    dpkg-dev desktop-file-utils xvfb xauth imagemagick
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    clang clang-format shellcheck lintian appstream man-db \
    fuse fusefat exfat-fuse dosfstools exfatprogs \
    g++-mingw-w64-x86-64-posix wine wine64 ninja-build librsvg2-bin nsis
