#!/bin/sh
# Builds Tarsel for 64-bit Windows with Debian's packages only: Debian's qt6-base and 7zip
# source packages, fetched through apt from the source entries of this machine's own Debian
# archive, cross-built with mingw-w64; then the program and its tests.
#
# Usage: tools/build-windows.sh [qt|7zip|all]   (default: all)
#   qt    only fetches and builds Qt into the cache
#   7zip  only fetches and builds 7-Zip's console program into the cache
#   all   both, then the program, its tests and the portable zip; the last two lines of output
#         are the path of the 7-Zip console program and the path of the zip
# Environment:
#   TARSEL_QT_WINDOWS   the cross-built Qt (default ~/.cache/tarsel/qt-6.4.2-mingw64),
#                       reused when it is complete
#   TARSEL_CACHE        sources and build folders (default ~/.cache/tarsel)
#   TARSEL_WINDOWS_BUILD  the program's build folder (default build-windows in the sources)
set -eu

what=${1:-all}
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${TARSEL_CACHE:-$HOME/.cache/tarsel}
qt_version=6.4.2
qt=${TARSEL_QT_WINDOWS:-$cache/qt-$qt_version-mingw64}
sevenzip=$cache/7zip-mingw64
toolchain=$here/cmake/mingw-w64.cmake
jobs=${TARSEL_JOBS:-2}

log() { echo "build-windows: $*" >&2; }

# A private apt configuration whose only sources are the source entries (deb-src) of the
# Debian archive this machine installs from; its lists and downloads stay in the cache.
apt_setup() {
    apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/sources.list.d"
    codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
    : >"$apt/sources.list"
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] || continue
        # One-line entries of this release: "deb [options] URI SUITE COMPONENTS".
        awk -v codename="$codename" '$1 == "deb" {
            suite = 0
            for (i = 2; i <= NF; ++i) if ($i !~ /^\[/ && $i !~ /\]$/ && $i !~ /=/) { if (++suite == 2) break }
            if ($i ~ "^" codename) { $1 = "deb-src"; print }
        }' "$list" >>"$apt/sources.list"
    done
    for list in /etc/apt/sources.list.d/*.sources; do
        [ -f "$list" ] || continue
        # deb822 stanzas of this release, with their type made deb-src.
        awk -v codename="$codename" -v RS= -v ORS='\n\n' '
            $0 ~ "\nSuites:[ \t]*" codename && $0 ~ "(^|\n)Types:[^\n]*deb" && $0 !~ "\nEnabled:[ \t]*no" {
                sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
            }' "$list" >"$apt/sources.list.d/${list##*/}"
    done
    cat >"$apt/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::Archives "$apt/archives";
APT::Sandbox::User "$(id -un)";
EOF
    export APT_CONFIG="$apt/apt.conf"
    if [ ! -f "$apt/updated" ]; then
        log "apt-get update (deb-src of $codename)"
        apt-get -q update >&2
        touch "$apt/updated"
    fi
}

# Unpacks the source package $1 (version $2) into $cache/src once; prints its folder.
fetch_source() {
    package=$1
    version=$2
    mkdir -p "$cache/src"
    folder=$(find "$cache/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    if [ -z "$folder" ]; then
        apt_setup
        log "apt-get source $package=$version"
        (cd "$cache/src" && apt-get -q source --only-source "$package=$version" >&2)
        folder=$(find "$cache/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    fi
    echo "$folder"
}

# Qt's Core, Gui, Widgets and Test with the Windows, offscreen and style plugins, built with
# this machine's Qt tools (same version). Tablets are left out (Debian's source has no
# wintab.h); OpenGL and its dynamic loading too, which the program does not use.
build_qt() {
    if [ -f "$qt/.complete" ]; then
        log "Qt $qt_version for Windows: $qt"
        return
    fi
    host_version=$(dpkg-query -W -f '${Version}' qt6-base-dev)
    source=$(fetch_source qt6-base "$host_version")
    build=$cache/qt-build
    log "building Qt $qt_version for Windows in $build (log: $build.log)"
    cmake -S "$source" -B "$build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_tabletevent=OFF \
        >"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
    rm -rf "$qt"
    cmake --install "$build" >>"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
    touch "$qt/.complete"
    rm -rf "$build"
}

# 7-Zip's stand-alone console program (7za.exe, static), installed as 7z.exe.
build_7zip() {
    if [ -f "$sevenzip/7z.exe" ]; then
        return
    fi
    source=$(fetch_source 7zip "$(apt-cache show --no-all-versions 7zip | sed -n 's/^Version: //p')")
    log "building 7-Zip for Windows (log: $cache/7zip-build.log)"
    (
        cd "$source/CPP/7zip/Bundles/Alone"
        make -f makefile.gcc clean >/dev/null 2>&1 || true
        make -f makefile.gcc -j "$jobs" IS_MINGW=1 \
            CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
            RC=x86_64-w64-mingw32-windres
    ) >"$cache/7zip-build.log" 2>&1 || { tail -n 40 "$cache/7zip-build.log" >&2; exit 1; }
    mkdir -p "$sevenzip"
    cp "$(find "$source/CPP/7zip/Bundles/Alone" -name 7za.exe | head -n 1)" "$sevenzip/7z.exe"
}

# The program, its tests and the portable zip, with that Qt and the toolchain of the project.
build_program() {
    build=${TARSEL_WINDOWS_BUILD:-$here/build-windows}
    log "building Tarsel for Windows in $build"
    mkdir -p "$build"
    cmake -S "$here" -B "$build" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_FIND_ROOT_PATH="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DTARSEL_SEVENZIP_WINDOWS="$sevenzip/7z.exe" >"$build/configure.log" 2>&1 ||
        { tail -n 40 "$build/configure.log" >&2; exit 1; }
    cmake --build "$build" -j "$jobs" >&2
    cmake --build "$build" --target windows_zip >&2
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    echo "$sevenzip/7z.exe"
    echo "$build/tarsel-$version-windows-x64.zip"
}

case $what in
qt) build_qt ;;
7zip) build_7zip ;;
all)
    build_qt
    build_7zip
    build_program
    ;;
*)
    echo "usage: $0 [qt|7zip|all]" >&2
    exit 2
    ;;
esac
