#!/bin/bash
# The whole program, run unattended as a user schedules it, against the tools a user would pick
# instead, on the same trees and in the same run: cp for a copy, 7-Zip alone for an archive and
# find for a walk. Prints the ratios. See bench/README.md.
#
#   bench/whole.sh [BUILD_DIR]      BUILD_DIR holds bin/tarsel (default: build)
#
# SCENARIOS chooses among copy, archive, verifyzip, walk, newer and verify (default: all but
# verify, which flushes every file it checks, only when named); REPEATS the pairs of runs of each
# (default 5): medians of the wall and processor times, the best wall time beside.
#
# Each timed run is set up twice: as it comes (the dirty pages of the previous run may still be
# written out meanwhile), and after a disk flush (sync). As root the walk is also measured on a
# cold cache (sync; echo 3 > /proc/sys/vm/drop_caches before each run of either tool).

# shellcheck disable=SC2317 # the set-ups, tools and runs are called through compare()
set -euo pipefail

EXE="${1:-build}/bin/tarsel"
[ -x "$EXE" ] || { echo "missing $EXE: build the tarsel target first" >&2; exit 2; }
SEVEN_ZIP=$(command -v 7zz) || { echo "7zz is not installed" >&2; exit 2; }

REPEATS=${REPEATS:-5}
SCENARIOS=${SCENARIOS:-copy archive verifyzip walk newer}
TODAY=$(date +%F)
TOMORROW=$(date -d tomorrow +%F)
OLD_DAY=2021-06-15
WORK=$(mktemp -d /tmp/tarsel-whole.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# The staging folder of an archive run lies in TMPDIR: here on the source's file system.
mkdir "$WORK/app" "$WORK/tmp"
cp "$EXE" "$WORK/app/tarsel"
SETTINGS="$WORK/app/tarsel@$(id -un)-${COMPUTERNAME:-$(hostname)}.INI"

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

# settings SOURCE TARGET ZIP [FORCE [VERIFY]]: selects the files written today ("Date Exacte"),
# then copies (always replacing, unless FORCE is 0) or archives them, and closes; VERIFY 1 reads
# back each copied file, or has 7-Zip test the archive before it takes its name. The program
# rewrites the file when it closes: it is made anew.
settings() {
    cat > "$SETTINGS" <<INI
[DOSSIER]
SOURCE=$1/
CIBLE=$2/
[OPTIONS]
COMPARE=1
chk_ZIP=$3
chk_OPEN=0
chk_FORCE=${4:-1}
chk_Verify=${5:-0}
chk_AutoRun=1
chk_AutoClose=1
SEVENZIP_EXE=$SEVEN_ZIP
INI
}
program() {
    (cd "$WORK/app" && QT_QPA_PLATFORM=offscreen TARSEL_TEST_DIALOGS=1 TMPDIR="$WORK/tmp" \
        ./tarsel > /dev/null 2>&1)
}

# prepare MODE: what comes before each timed run. warm: nothing; flushed: sync; cold: sync and
# the caches dropped.
prepare() {
    case $1 in
    flushed) sync ;;
    cold) sync; echo 3 > /proc/sys/vm/drop_caches ;;
    esac
}

# compare NAME MODE SETUP TOOL PROGRAM: runs SETUP, then times TOOL, then SETUP and PROGRAM, in
# turns, REPEATS pairs; prints the best and the median wall time and the median processor time
# (user + system) of each, and the ratios of the medians.
compare() {
    local name=$1 mode=$2 setup=$3 tool=$4 run=$5
    : > "$WORK/compare-tool.txt"
    : > "$WORK/compare-program.txt"
    for _ in $(seq "$REPEATS"); do
        $setup
        prepare "$mode"
        timed "$WORK/compare-tool.txt" "$tool"
        $setup
        prepare "$mode"
        timed "$WORK/compare-program.txt" "$run"
    done
    read -r tool_best tool_median < <(best_median "$WORK/compare-tool.txt" 1)
    read -r program_best program_median < <(best_median "$WORK/compare-program.txt" 1)
    read -r _ tool_cpu < <(best_median "$WORK/compare-tool.txt" 2)
    read -r _ program_cpu < <(best_median "$WORK/compare-program.txt" 2)
    printf '%-8s %-8s tool %ss (best %ss, cpu %ss)  tarsel %ss (best %ss, cpu %ss)  RATIO %s, cpu %s\n' \
        "$name" "$mode" "$tool_median" "$tool_best" "$tool_cpu" "$program_median" \
        "$program_best" "$program_cpu" "$(ratio "$program_median" "$tool_median")" \
        "$(ratio "$program_cpu" "$tool_cpu")"
}

# timed FILE COMMAND...: appends "wall cpu" of the command to FILE.
timed() {
    local file=$1 TIMEFORMAT='%R %U %S'
    shift
    { time "$@" 2> /dev/null; } 2> "$WORK/time.txt"
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$WORK/time.txt" >> "$file"
}
# best_median FILE COLUMN: the best and the median of a column.
best_median() {
    sort -n -k"$2" "$1" |
        awk -v c="$2" '{ v[NR] = $c } END { printf "%s %s\n", v[1], v[int((NR + 1) / 2)] }'
}

# --- Copy: 20 000 files of 16 KiB in 200 folders, all written today --------------------------
copy_bench() {
    CSRC="$WORK/copy"
    echo "generating 20 000 files of 16 KiB in $CSRC ..."
    random_files_tree "$CSRC" 200
    copy_setup() { rm -rf "$WORK/cp-target" "$WORK/tarsel-target"; mkdir "$WORK/tarsel-target"; }
    copy_tool() { cp -r --preserve=timestamps "$CSRC" "$WORK/cp-target"; }
    copy_program() { settings "$CSRC" "$WORK/tarsel-target" 0; program; }
    cat "$CSRC"/*/* > /dev/null
    for mode in warm flushed; do
        compare copy "$mode" copy_setup copy_tool copy_program
    done
    diff -r "$CSRC" "$WORK/tarsel-target" > /dev/null || { echo "the program's copy differs" >&2; exit 1; }
    copy_setup
    rm -rf "$CSRC" "$WORK/tarsel-target"
}

# --- Archive: 5 000 files of 16 KiB in 50 folders --------------------------------------------
archive_bench() {
    ZSRC="$WORK/zip"
    echo "generating 5 000 files of 16 KiB in $ZSRC ..."
    random_files_tree "$ZSRC" 50
    zip_setup() { rm -rf "$WORK/zip-out"; mkdir "$WORK/zip-out"; }
    zip_tool() { "$SEVEN_ZIP" a -r -tZIP "$WORK/zip-out/ref.zip" "$ZSRC/" > /dev/null; }
    zip_program() { settings "$ZSRC" "$WORK/zip-out" 1; program; }
    cat "$ZSRC"/*/* > /dev/null
    for mode in warm flushed; do
        compare archive "$mode" zip_setup zip_tool zip_program
    done
    packed=$("$SEVEN_ZIP" l "$WORK"/zip-out/*.ZIP | tail -1 | grep -o '[0-9]* files' | cut -d' ' -f1)
    [ "$packed" = 5000 ] || { echo "the program's archive holds $packed files" >&2; exit 1; }
    rm -rf "$ZSRC" "$WORK/zip-out"
}

# --- Verifyzip: the archive run with and without "Vérifier les fichiers écrits" ----------------
# 5 000 files of 16 KiB, random (7-Zip stores them) or, with VERIFY_FILES=text, text it deflates
# (its test then inflates them); in turns: 7-Zip alone packing, 7-Zip packing then testing the
# archive (what a user checking by hand runs), the program, and the program that has 7-Zip test
# the archive before it takes its name. Each program run makes a new archive.
verifyzip_bench() {
    VSRC="$WORK/verify"
    echo "generating 5 000 files of 16 KiB (${VERIFY_FILES:-random}) in $VSRC ..."
    if [ "${VERIFY_FILES:-random}" = text ]; then text_files_tree "$VSRC" 50; else random_files_tree "$VSRC" 50; fi
    cat "$VSRC"/*/* > /dev/null
    verify_setup() { rm -rf "$WORK/verify-out"; mkdir "$WORK/verify-out"; }
    pack() { "$SEVEN_ZIP" a -r -tZIP "$WORK/verify-out/ref.zip" "$VSRC/" > /dev/null; }
    pack_test() { pack && "$SEVEN_ZIP" t "$WORK/verify-out/ref.zip" > /dev/null; }
    plain() { settings "$VSRC" "$WORK/verify-out" 1 1 0; program; }
    verified() { settings "$VSRC" "$WORK/verify-out" 1 1 1; program; }
    local best_pack="" best_pack_test="" best_plain="" best_verified="" start
    for _ in $(seq "$REPEATS"); do
        for run in pack pack_test plain verified; do
            verify_setup
            start=$(now)
            $run
            local took
            took=$(seconds_since "$start")
            case $run in
            pack) best_pack=$(min "$best_pack" "$took") ;;
            pack_test) best_pack_test=$(min "$best_pack_test" "$took") ;;
            plain) best_plain=$(min "$best_plain" "$took") ;;
            verified) best_verified=$(min "$best_verified" "$took") ;;
            esac
        done
        packed=$("$SEVEN_ZIP" l "$WORK"/verify-out/*.ZIP | tail -1 | grep -o '[0-9]* files' | cut -d' ' -f1)
        [ "$packed" = 5000 ] || { echo "the verified archive holds $packed files" >&2; exit 1; }
    done
    printf 'verifyzip 7zz a %ss  7zz a+t %ss  tarsel %ss  tarsel verified %ss
' \
        "$best_pack" "$best_pack_test" "$best_plain" "$best_verified"
    echo "VERIFYZIP RATIO tarsel $(ratio "$best_plain" "$best_pack") x 7zz a," \
         "verified $(ratio "$best_verified" "$best_pack") x 7zz a," \
         "$(ratio "$best_verified" "$best_pack_test") x 7zz a+t," \
         "$(ratio "$best_verified" "$best_plain") x tarsel unverified"
    rm -rf "$VSRC" "$WORK/verify-out"
}

# --- Walk: 200 000 files in 20 000 folders, 1 % written today ---------------------------------
walk_bench() {
    WSRC="$WORK/walk"
    echo "generating 200 000 files in 20 000 folders in $WSRC ..."
    walk_tree "$WSRC" "$WORK" "$TODAY" "$OLD_DAY"
    walk_setup() { rm -rf "$WORK/walk-target"; mkdir "$WORK/walk-target"; }
    walk_tool() { find "$WSRC" -type f -newermt "$TODAY" ! -newermt "$TOMORROW" > /dev/null; }
    walk_program() { settings "$WSRC" "$WORK/walk-target" 0; program; }
    modes="warm flushed"
    [ "$(id -u)" = 0 ] && modes="$modes cold"
    # fd, which lists folders on several threads, where it is installed (fd-find).
    walk_fd() {
        fdfind -u -t f --changed-after "$TODAY 00:00:00" --changed-before "$TOMORROW 00:00:00" \
            . "$WSRC" > /dev/null
    }
    for mode in $modes; do
        compare walk "$mode" walk_setup walk_tool walk_program
        if command -v fdfind > /dev/null; then
            compare walk-fd "$mode" walk_setup walk_fd walk_program
        fi
    done
    found=$(find "$WSRC" -type f -newermt "$TODAY" ! -newermt "$TOMORROW" | wc -l)
    copied=$(find "$WORK/walk-target" -type f | wc -l)
    [ "$found" = "$copied" ] || { echo "find selects $found files, the program $copied" >&2; exit 1; }
    echo "(the walk's program run also copies the $copied selected files, which are empty)"
}

# --- Keep newer: 100 000 files in 1 000 folders into a target that already holds them ----------
# cp -u and the program each find every file up to date and copy nothing. Wall and processor
# times (user + system) of each run, in turns; the best and the median of each.
newer_bench() {
    NSRC="$WORK/newer"
    echo "generating 100 000 files in 1 000 folders in $NSRC ..."
    mkdir "$NSRC"
    for d in $(seq -w 0 999); do
        mkdir "$NSRC/d$d"
        (cd "$NSRC/d$d" && seq -f 'fichier_%03g.txt' 0 99 | xargs touch)
    done
    cp -r --preserve=timestamps "$NSRC" "$WORK/newer-target"
    settings "$NSRC" "$WORK/newer-target" 0 0
    cp "$SETTINGS" "$WORK/newer.ini"
    newer_tool() { cp -r -u --preserve=timestamps "$NSRC/." "$WORK/newer-target/"; }
    newer_program() { cp "$WORK/newer.ini" "$SETTINGS"; program; }
    : > "$WORK/newer-tool.txt"
    : > "$WORK/newer-program.txt"
    newer_tool
    for _ in $(seq "$REPEATS"); do
        timed "$WORK/newer-tool.txt" newer_tool
        timed "$WORK/newer-program.txt" newer_program
    done
    read -r tool_best tool_median < <(best_median "$WORK/newer-tool.txt" 1)
    read -r program_best program_median < <(best_median "$WORK/newer-program.txt" 1)
    read -r _ tool_cpu < <(best_median "$WORK/newer-tool.txt" 2)
    read -r _ program_cpu < <(best_median "$WORK/newer-program.txt" 2)
    printf 'newer    cp -u best %ss median %ss (cpu %ss)  tarsel best %ss median %ss (cpu %ss)\n' \
        "$tool_best" "$tool_median" "$tool_cpu" "$program_best" "$program_median" "$program_cpu"
    echo "NEWER RATIO $(ratio "$program_median" "$tool_median") median," \
         "$(ratio "$program_best" "$tool_best") best, cpu $(ratio "$program_cpu" "$tool_cpu")" \
         "(target <= 1.0, goal 0.7)"
    [ -z "$(find "$WORK/newer-target" -type f -newer "$WORK/newer.ini")" ] ||
        { echo "a run wrote into the full target" >&2; exit 1; }
    rm -rf "$NSRC" "$WORK/newer-target"
}

# --- Read back: the copy of 20 000 files of 16 KiB with and without chk_Verify ----------------
# cp, the program, and the program with "Vérifier les fichiers écrits" in turns, each on a warm
# source after a sync; then, as root, one read of the checked copy from the disk (the caches
# dropped), the cost the check is to stay near. Medians of wall and processor times.
verify_bench() {
    VSRC="$WORK/verify"
    echo "generating 20 000 files of 16 KiB in $VSRC ..."
    random_files_tree "$VSRC" 200
    verify_setup() {
        rm -rf "$WORK/verify-target"
        mkdir "$WORK/verify-target"
        cat "$VSRC"/*/* > /dev/null
        sync
    }
    verify_tool() { cp -r --preserve=timestamps "$VSRC" "$WORK/verify-target/cp"; }
    verify_plain() { settings "$VSRC" "$WORK/verify-target" 0; program; }
    verify_checked() { settings "$VSRC" "$WORK/verify-target" 0 1 1; program; }
    read_copy() { cat "$WORK/verify-target"/*/* > /dev/null; }
    for file in cp plain checked read; do : > "$WORK/verify-$file.txt"; done
    for _ in $(seq "$REPEATS"); do
        verify_setup
        timed "$WORK/verify-cp.txt" verify_tool
        verify_setup
        timed "$WORK/verify-plain.txt" verify_plain
        verify_setup
        timed "$WORK/verify-checked.txt" verify_checked
        if [ "$(id -u)" = 0 ]; then
            sync
            echo 3 > /proc/sys/vm/drop_caches
            timed "$WORK/verify-read.txt" read_copy
        fi
    done
    diff -r "$VSRC" "$WORK/verify-target" > /dev/null ||
        { echo "the program's checked copy differs" >&2; exit 1; }
    declare -A wall cpu
    for file in cp plain checked read; do
        [ -s "$WORK/verify-$file.txt" ] || continue
        read -r _ "wall[$file]" < <(best_median "$WORK/verify-$file.txt" 1)
        read -r _ "cpu[$file]" < <(best_median "$WORK/verify-$file.txt" 2)
    done
    printf 'verify   median of %s: cp %ss (cpu %ss)  tarsel %ss (cpu %ss)  checked %ss (cpu %ss)\n' \
        "$REPEATS" "${wall[cp]}" "${cpu[cp]}" "${wall[plain]}" "${cpu[plain]}" \
        "${wall[checked]}" "${cpu[checked]}"
    echo "VERIFY RATIO $(ratio "${wall[checked]}" "${wall[cp]}") x cp," \
         "$(ratio "${wall[checked]}" "${wall[plain]}") x the unchecked copy," \
         "cpu $(ratio "${cpu[checked]}" "${cpu[plain]}") x"
    if [ -n "${wall[read]:-}" ]; then
        echo "the check adds $(awk -v a="${wall[checked]}" -v b="${wall[plain]}" \
            'BEGIN { printf "%.3f", a - b }')s; one read of the copy from the disk" \
            "${wall[read]}s (cpu ${cpu[read]}s)"
    fi
    rm -rf "$VSRC" "$WORK/verify-target"
}

for scenario in $SCENARIOS; do
    "${scenario}_bench"
done
