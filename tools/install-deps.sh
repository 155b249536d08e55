#!/bin/sh
# Installs what Tarsel needs on Debian 12.
#   sh tools/install-deps.sh          to build and run it: the compiler, CMake, Qt 6 with its SVG
#                                     and window-system plugins and French texts, 7-Zip and the
#                                     desktop's opener (xdg-open);
#   sh tools/install-deps.sh --tests  the same, and the tools the tests check with (clang,
#                                     clang-format, shellcheck, lintian, appstreamcli, man, FAT32
#                                     and exFAT images through their FUSE drivers, a virtual
#                                     display with a window manager and typed keys) and the
#                                     Windows cross-build (mingw-w64, wine;
#                                     ninja, rsvg-convert and NSIS for tools/build-windows.sh).
# Another package installation holding the lock (an automatic update) is waited for.
set -e

RUNTIME_PACKAGES="cmake g++ make qt6-base-dev qt6-svg-dev qt6-qpa-plugins qt6-translations-l10n
    libgl1-mesa-dev 7zip xdg-utils"
TEST_PACKAGES="dpkg-dev desktop-file-utils xvfb xauth imagemagick openbox xdotool
    clang clang-format shellcheck lintian appstream man-db
    fuse fusefat exfat-fuse dosfstools exfatprogs python3-fusepy faketime dbus-daemon dbus-bin
    g++-mingw-w64-x86-64-posix wine wine64 ninja-build librsvg2-bin nsis"

case "${1:-}" in
'') packages=$RUNTIME_PACKAGES ;;
--tests) packages="$RUNTIME_PACKAGES $TEST_PACKAGES" ;;
*)
    echo "usage: sh tools/install-deps.sh [--tests]" >&2
    exit 2
    ;;
esac

SUDO=
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
        echo "install-deps.sh: sudo is not installed: run it as root" \
            "(su -c 'sh tools/install-deps.sh${1:+ $1}')" >&2
        exit 2
    fi
    SUDO=sudo
fi
# Waits up to ten minutes for the package lock.
apt() {
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}
# The package lists' lock is not covered by the timeout of older apt versions: the update is
# tried again while another one holds it, for up to ten minutes. Any other failure (no network,
# a broken source) ends the script at once. apt's messages are read in English.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
tries=0
until $SUDO env LC_ALL=C apt-get update 2> "$errors"; do
    cat "$errors" >&2
    grep -q 'Could not get lock' "$errors" || exit 1
    tries=$((tries + 1))
    [ "$tries" -lt 60 ] || exit 1
    echo "install-deps.sh: another package installation holds the lock; trying again in 10 s" >&2
    sleep 10
done
cat "$errors" >&2
# shellcheck disable=SC2086 # the lists are split into package names
apt install -y --no-install-recommends $packages
