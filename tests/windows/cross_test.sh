#!/bin/sh
# Cross-builds a test project for Windows with mingw-w64 and runs its tests under wine, in a
# wine prefix of its own that is removed at the end.
# Usage: cross_test.sh SOURCE_DIR BUILD_DIR TOOLCHAIN VERSION WERROR
# Exit status: 0 passed, 1 failed, 77 mingw-w64 or wine is missing (test skipped; in CI, with
# CI=true, a failure instead).
set -u

source=$1
build=$2
toolchain=$3
version=$4
werror=$5

missing() {
    echo "SKIP: $1 is not installed"
    if [ "${CI:-}" = true ]; then exit 1; fi
    exit 77
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
    command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing "mingw-w64 (g++-mingw-w64-x86-64-posix)"
wine=$(command -v wine || command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null) ||
    missing "wine (wine64)"
wineserver=$(command -v wineserver || echo "${wine%/*}/wineserver")

cmake -S "$source" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DTARSEL_VERSION="$version" -DTARSEL_WERROR="$werror" >"$build.log" 2>&1 ||
    { cat "$build.log"; exit 1; }
cmake --build "$build" -j2 || exit 1

WINEPREFIX=$(mktemp -d) || exit 1
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
trap '"$wineserver" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
# The first start of wine sets up the prefix and says so on the error output.
"$wine" cmd /c exit >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure
