#!/bin/sh
# Checks of the source tree that no compiler makes.
# Usage: check.sh format SOURCE_DIR     every C++ file is formatted as .clang-format says
#        check.sh shell SOURCE_DIR      every shell script passes shellcheck
#        check.sh clang SOURCE_DIR BUILD_DIR
#                                       the whole tree builds with clang, warnings as errors,
#                                       and the core tests pass on that build
# Exit status: 0 passed, 1 failed, 77 the tool is missing (test skipped; in CI, with CI=true,
# a failure instead).
set -u

mode=$1
source=$2

need() {
    command -v "$1" >/dev/null 2>&1 && return
    echo "SKIP: $1 is not installed"
    if [ "${CI:-}" = true ]; then exit 1; fi
    exit 77
}

cd "$source" || exit 1
case $mode in
format)
    need clang-format
    find src tests bench \( -name '*.cpp' -o -name '*.h' \) -exec clang-format --dry-run -Werror {} + ||
        { echo "clang-format -i the files above"; exit 1; }
    ;;
shell)
    need shellcheck
    find . -path './build*' -prune -o -name '*.sh' -print | sort | xargs shellcheck .ci/run
    ;;
clang)
    need clang++
    build=$3
    CC=clang CXX=clang++ cmake -S . -B "$build" -DTARSEL_WERROR=ON >"$build.log" 2>&1 ||
        { cat "$build.log"; exit 1; }
    cmake --build "$build" -j2 || exit 1
    ctest --test-dir "$build" -R '^core/' -j2 --output-on-failure
    ;;
*)
    echo "unknown check: $mode"
    exit 1
    ;;
esac
