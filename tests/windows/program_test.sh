#!/bin/sh
# Builds the Windows program with tools/build-windows.sh (Qt for Windows taken from its cache,
# built there first on a new machine) and runs its tests under wine, each in a wine prefix of
# its own; then checks the portable zip and installs and uninstalls the installer in a wine
# prefix.
# Usage: program_test.sh SOURCE_DIR BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 a tool is missing (test skipped; in CI, with CI=true, a
# failure instead).
set -u

source=$1
build=$2

missing() {
    echo "SKIP: $1 is not installed"
    if [ "${CI:-}" = true ]; then exit 1; fi
    exit 77
}
for tool in x86_64-w64-mingw32-g++-posix wine ninja rsvg-convert makensis dpkg-source; do
    command -v "$tool" >/dev/null 2>&1 || missing "$tool"
done
wine=$(command -v wine)
wineserver=$(command -v wineserver || echo "${wine%/*}/wineserver")

mkdir -p "$build"
TARSEL_WINDOWS_BUILD=$build/program sh "$source/tools/build-windows.sh" all >"$build/build.out" ||
    { cat "$build/build.out"; exit 1; }
zip=$(tail -n 1 "$build/build.out")
sevenzip=$(tail -n 2 "$build/build.out" | head -n 1)
if [ ! -f "$zip" ] || [ ! -f "$sevenzip" ]; then
    echo "FAIL: no zip or no 7z.exe: $zip $sevenzip"
    exit 1
fi

ctest --test-dir "$build/program" --output-on-failure || exit 1

# The zip: the program, Qt and its plugins, Qt's French texts; no settings file.
entries=$(cmake -E tar tf "$zip") || exit 1
name=$(basename "$zip" .zip)
for entry in tarsel.exe tarsel-planifie.cmd Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll qt.conf \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_fr.qm; do
    echo "$entries" | grep -qx "$name/$entry" || { echo "FAIL: $entry is not in the zip"; exit 1; }
done
if echo "$entries" | grep -qi '\.ini$'; then
    echo "FAIL: the zip holds a settings file"
    exit 1
fi

# The installer: installed silently, the program and its Start-menu entry are there; the
# uninstaller removes them and leaves the user's settings.
cmake --build "$build/program" --target windows_installer || exit 1
setup=${zip%.zip}-setup.exe
WINEPREFIX=$(mktemp -d) || exit 1
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
trap '"$wineserver" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
"$wine" cmd /c exit >/dev/null 2>&1
"$wine" "$setup" /S || { echo "FAIL: the installer failed"; exit 1; }
"$wineserver" -w
installed="$WINEPREFIX/drive_c/Program Files/Tarsel"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarsel.lnk"
if [ ! -f "$installed/tarsel.exe" ] || [ ! -f "$installed/platforms/qwindows.dll" ]; then
    echo "FAIL: the program is not installed"
    exit 1
fi
[ -f "$menu" ] || { echo "FAIL: no Start-menu entry"; exit 1; }
echo "[OPTIONS]" >"$installed/tarsel@Utilisateur-POSTE.INI"
"$wine" "$installed/uninstall.exe" /S _?="C:\\Program Files\\Tarsel" ||
    { echo "FAIL: the uninstaller failed"; exit 1; }
"$wineserver" -w
if [ -e "$installed/tarsel.exe" ] || [ -e "$installed/Qt6Core.dll" ] || [ -e "$menu" ]; then
    echo "FAIL: the uninstaller left the program"
    exit 1
fi
[ -f "$installed/tarsel@Utilisateur-POSTE.INI" ] ||
    { echo "FAIL: the uninstaller removed the user's settings"; exit 1; }
echo "zip and installer checked: $zip $setup"
