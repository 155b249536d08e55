#!/bin/sh
# Builds the Debian package from a build folder into a temporary folder, then checks its
# control fields and contents with dpkg-deb, the whole package with lintian, the program's
# hardening with readelf, its desktop entry with desktop-file-validate and its AppStream
# metadata with appstreamcli.
# Usage: check_deb.sh CPACK BUILD_DIR VERSION
# Exit status: 0 all checks passed, 1 a check failed, 77 dpkg-deb is missing (test skipped).
# In CI (CI=true) a missing tool is a failure, never a skip.
# shellcheck disable=SC2317 # the check functions run through check()

cpack=$1
build=$2
version=$3

in_ci() { [ "${CI:-}" = true ]; }

if ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "SKIP: dpkg-deb is not installed"
    if in_ci; then exit 1; fi
    exit 77
fi

passed=0
failed=0
pass() {
    passed=$((passed + 1))
    echo "PASS: $1"
}
fail() {
    failed=$((failed + 1))
    echo "FAIL: $1"
}
check() {
    label=$1
    shift
    if "$@"; then pass "$label"; else fail "$label"; fi
}
# Runs a check that needs a tool: without the tool the check is skipped, or failed in CI.
check_with() {
    tool=$1
    shift
    if command -v "$tool" >/dev/null 2>&1; then
        check "$@"
    elif in_ci; then
        fail "$1 ($tool is not installed)"
    else
        echo "SKIP: $1 ($tool is not installed)"
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    if [ "$failed" -eq 0 ]; then exit 0; fi
    exit 1
}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    fail "cpack builds the package"
    finish
fi
pass "cpack builds the package"

arch=$(dpkg --print-architecture)
deb="$tmp/tarsel_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
    ls "$tmp"
    fail "the package is named tarsel_${version}_${arch}.deb"
    finish
fi
pass "the package is named tarsel_${version}_${arch}.deb"

field_is() {
    value=$(dpkg-deb --field "$deb" "$1")
    [ "$value" = "$2" ] || { echo "  $1: '$value', expected '$2'"; return 1; }
}
check "Package is tarsel" field_is Package tarsel
check "Version is $version" field_is Version "$version"
check "Architecture is $arch" field_is Architecture "$arch"
check "Section is utils" field_is Section utils
check "Maintainer is Norvane" field_is Maintainer "Norvane <contact@norvane.fr>"

description=$(dpkg-deb --field "$deb" Description)
synopsis=$(printf '%s\n' "$description" | head -n 1)
long_lines=$(printf '%s\n' "$description" | tail -n +2 | grep -c '[^ .]')
check "Description has a synopsis" [ -n "$synopsis" ]
check "Description has a long text" [ "$long_lines" -ge 2 ]

# One Depends entry per line, versions removed: "libqt6core6", "7zip | p7zip-full".
depends_field=$(dpkg-deb --field "$deb" Depends)
depends=$(printf '%s\n' "$depends_field" | tr ',' '\n' |
    sed -e 's/([^)]*)//g' -e 's/  */ /g' -e 's/^ //' -e 's/ $//')
depends_on() {
    printf '%s\n' "$depends" | grep -qxF "$1" || { echo "  Depends: $depends_field"; return 1; }
}
# Qt's French texts are part of the program's French: a dependency, not a recommendation.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins qt6-translations-l10n; do
    check "Depends on $library" depends_on "$library"
done
check "Depends on 7zip | p7zip-full" depends_on "7zip | p7zip-full"
# Opening the folders, the notes and the web pages needs the desktop's opener.
recommends_xdg_utils() {
    dpkg-deb --field "$deb" Recommends | tr ',' '\n' | grep -qx ' *xdg-utils *'
}
check "Recommends xdg-utils" recommends_xdg_utils

# The package holds the program, its desktop entry, icons, AppStream metadata, English and French
# manual pages, licence and changelog, and no other file.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort >"$tmp/files"
sort >"$tmp/expected" <<'LIST'
-rw-r--r-- ./usr/share/applications/fr.norvane.tarsel.desktop
-rw-r--r-- ./usr/share/doc/tarsel/changelog.gz
-rw-r--r-- ./usr/share/doc/tarsel/copyright
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/tarsel.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/tarsel.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/tarsel.png
-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/tarsel.png
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/tarsel.svg
-rw-r--r-- ./usr/share/man/fr/man1/tarsel.1.gz
-rw-r--r-- ./usr/share/man/man1/tarsel.1.gz
-rw-r--r-- ./usr/share/metainfo/fr.norvane.tarsel.metainfo.xml
-rwxr-xr-x ./usr/bin/tarsel
LIST
check "contents are the program and its metadata" diff "$tmp/expected" "$tmp/files"

dpkg-deb --extract "$deb" "$tmp/root"
root=$tmp/root/usr

# lintian reports no error and no warning; its own notices (running as root) are left out.
lintian_clean() {
    lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1
    status=$?
    grep -v 'running with root privileges' "$tmp/lintian.log"
    return "$status"
}
check_with lintian "lintian reports no error and no warning" lintian_clean

# Debian's hardening: position-independent, relro bound at start, stack protector, fortified
# C library calls.
hardened() {
    readelf -hdlW --dyn-syms "$root/bin/tarsel" >"$tmp/elf" || return 1
    for mark in 'DYN (Position-Independent' 'BIND_NOW' 'GNU_RELRO' '__stack_chk_fail' '_chk@'; do
        grep -qF "$mark" "$tmp/elf" || { echo "  no $mark in the program"; return 1; }
    done
}
check_with readelf "the program is hardened (PIE, relro, bindnow, stack protector, fortify)" hardened

# The licence in Debian's machine-readable format, the changelog with this version.
copyright=$root/share/doc/tarsel/copyright
check "the copyright file is machine-readable" grep -qx \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "the copyright file gives the licence" grep -qx 'License: Expat' "$copyright"
changelog_names_version() {
    gzip -dc "$root/share/doc/tarsel/changelog.gz" | head -n 1 | grep -qF "tarsel ($version)"
}
check "the changelog names this version" changelog_names_version

# The manual pages open and tell the exit codes, the password variable and the settings.
# Usage: manual_page_complete PAGE EXIT-STATUS-HEADING
manual_page_complete() {
    MANWIDTH=80 man --warnings -l "$1" >"$tmp/man.txt" 2>"$tmp/man.err"
    if [ -s "$tmp/man.err" ]; then cat "$tmp/man.err"; return 1; fi
    # Justified lines stretch the blanks between words: they count as one.
    tr -s '[:space:]' ' ' <"$tmp/man.txt" >"$tmp/man.flat"
    for needed in "$2" TARSEL_ZIP_PASSWORD chk_AutoRun chk_AutoClose chk_ZIP \
        chk_SinceLast '.config/Tarsel' crontab 'systemctl --user'; do
        grep -qF -- "$needed" "$tmp/man.flat" || { echo "  the manual page lacks $needed"; return 1; }
    done
}
check_with man "the manual page opens without warning and is complete" \
    manual_page_complete "$root/share/man/man1/tarsel.1.gz" 'EXIT STATUS'
check_with man "the French manual page opens without warning and is complete" \
    manual_page_complete "$root/share/man/fr/man1/tarsel.1.gz" 'CODE DE RETOUR'

entry="$root/share/applications/fr.norvane.tarsel.desktop"
check "the desktop entry starts tarsel" grep -qx 'Exec=tarsel' "$entry"
check "the desktop entry shows the tarsel icon" grep -qx 'Icon=tarsel' "$entry"
check "the desktop entry has keywords" grep -q '^Keywords=.' "$entry"
check "the desktop entry has an English comment" grep -q '^Comment=.' "$entry"
check "the desktop entry has a French comment" grep -q '^Comment\[fr\]=.' "$entry"
check "the desktop entry names the window's class" grep -qx 'StartupWMClass=Tarsel' "$entry"
check "the desktop entry is in the Qt category" grep -q '^Categories=.*Qt;' "$entry"
check_with desktop-file-validate "desktop-file-validate accepts the entry" \
    desktop-file-validate "$entry"

metainfo=$root/share/metainfo/fr.norvane.tarsel.metainfo.xml
check "the AppStream metadata shows a screenshot" grep -q '<screenshot type="default">' "$metainfo"
check "the AppStream metadata names this release" grep -qF "<release version=\"$version\"" "$metainfo"
check_with appstreamcli "appstreamcli validates the AppStream metadata" \
    appstreamcli validate --no-net --pedantic "$metainfo"

finish
