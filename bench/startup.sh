#!/bin/bash
# Start-up cost: a portable copy of the program makes an empty unattended run (nothing in its
# source) and ends, against the least a Qt program does (bench_bare), in turns:
#  - started as a scheduler starts it (no display: no window system at all), against a
#    QCoreApplication that prints a line;
#  - started with a display (the offscreen platform unless QT_QPA_PLATFORM says otherwise),
#    where its window is made and shown, against a QApplication that shows an empty window.
# Medians of wall and processor time (user + system) over REPEATS pairs (default 9).
#
#   bench/startup.sh [BUILD_DIR]      (default: build)
set -euo pipefail

BIN="${1:-build}/bin"
for program in tarsel bench_bare; do
    [ -x "$BIN/$program" ] || { echo "missing $BIN/$program: build it first" >&2; exit 2; }
done
REPEATS=${REPEATS:-9}
WORK=$(mktemp -d /tmp/tarsel-startup.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/src" "$WORK/dst"
cp "$BIN/tarsel" "$WORK/tarsel"
host=${COMPUTERNAME:-$(hostname)}
cat > "$WORK/settings.ini" <<INI
[DOSSIER]
SOURCE=$WORK/src/
CIBLE=$WORK/dst/
[OPTIONS]
chk_ZIP=0
chk_OPEN=0
chk_AutoRun=1
chk_AutoClose=1
DELAI=0
INI
SETTINGS="$WORK/tarsel@$(id -un)-$host.INI"

# timed FILE COMMAND...: appends "wall cpu" of the command to FILE.
timed() {
    local file=$1 TIMEFORMAT='%R %U %S'
    shift
    { time "$@" > /dev/null 2>&1; } 2> "$WORK/time.txt"
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$WORK/time.txt" >> "$file"
}
median() {
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

scheduled() { cp "$WORK/settings.ini" "$SETTINGS"; (cd "$WORK" && env -i HOME="$HOME" PATH=/usr/bin:/bin ./tarsel); }
bare_core() { env -i HOME="$HOME" PATH=/usr/bin:/bin "$BIN/bench_bare" core; }
windowed() {
    cp "$WORK/settings.ini" "$SETTINGS"
    (cd "$WORK" && QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} TARSEL_TEST_DIALOGS=1 ./tarsel)
}
bare_window() { QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BIN/bench_bare" window; }

compare() {
    local name=$1 peer=$2 program=$3
    : > "$WORK/peer.txt"
    : > "$WORK/program.txt"
    for _ in $(seq "$REPEATS"); do
        timed "$WORK/peer.txt" "$peer"
        timed "$WORK/program.txt" "$program"
    done
    local peer_wall peer_cpu wall cpu
    peer_wall=$(median "$WORK/peer.txt" 1)
    peer_cpu=$(median "$WORK/peer.txt" 2)
    wall=$(median "$WORK/program.txt" 1)
    cpu=$(median "$WORK/program.txt" 2)
    printf '%-10s bare %ss (cpu %ss)  tarsel %ss (cpu %ss)  RATIO %s, cpu %s\n' "$name" \
        "$peer_wall" "$peer_cpu" "$wall" "$cpu" "$(ratio "$wall" "$peer_wall")" \
        "$(ratio "$cpu" "$peer_cpu")"
}

compare scheduled bare_core scheduled
compare window bare_window windowed
