#!/bin/bash
# Measures the walk against find and the copy against cp on generated trees, in one run, on a
# warm cache (and, as root, the walk on a cold one), and prints the ratios. See bench/README.md.
#
#   bench/run.sh [BUILD_DIR]      BUILD_DIR holds the bench_* programs (default: build)
set -euo pipefail

BIN="${1:-build}/bin"
for program in bench_walk bench_copy bench_selection bench_windowcopy; do
    [ -x "$BIN/$program" ] || { echo "missing $BIN/$program: build the bench targets first" >&2; exit 2; }
done

REPEATS=5
DAY=2021-06-15
NEXT_DAY=2021-06-16
WORK=$(mktemp -d /tmp/tarsel-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

# --- Walk: 200 000 files in 20 000 folders, 1 % written on DAY -------------------------------
SRC="$WORK/walk"
echo "generating the walk tree in $SRC ..."
walk_tree "$SRC" "$WORK" "$DAY"
echo "$(wc -l < "$WORK/folders.txt") folders, $(wc -l < "$WORK/files.txt") files"

find_walk() { find "$SRC" -type f -newermt "$DAY" ! -newermt "$NEXT_DAY"; }
# The selection of the main window itself (panels, lists, grid, log), same tree, same day.
window_walk() { "$BIN/bench_selection" "$SRC" "$DAY" 2> /dev/null | cut -d' ' -f2; }
# Warm the cache and check that both see the same files.
found=$(find_walk | wc -l)
walked=$("$BIN/bench_walk" "$SRC" "$DAY" | cut -d' ' -f1)
echo "selected: find $found, bench_walk $walked"
[ "$found" = "$walked" ] || { echo "the counts differ" >&2; exit 1; }

best_find=""
best_walk=""
best_walk_inside=""
for _ in $(seq "$REPEATS"); do
    start=$(now)
    find_walk > /dev/null
    best_find=$(min "$best_find" "$(seconds_since "$start")")
    start=$(now)
    inside=$("$BIN/bench_walk" "$SRC" "$DAY" | cut -d' ' -f2)
    best_walk=$(min "$best_walk" "$(seconds_since "$start")")
    best_walk_inside=$(min "$best_walk_inside" "$inside")
done
echo "walk: find ${best_find}s, bench_walk ${best_walk}s with its start-up" \
     "(ScanFolder alone ${best_walk_inside}s), best of $REPEATS"
echo "WALK RATIO $(ratio "$best_walk" "$best_find") (target <= 1.10)," \
     "ScanFolder alone $(ratio "$best_walk_inside" "$best_find")"
# The same walk with each folder listed in its turn, no reader ahead of it.
best_alone=""
for _ in $(seq "$REPEATS"); do
    best_alone=$(min "$best_alone" "$("$BIN/bench_walk" "$SRC" "$DAY" 0 0 | cut -d' ' -f2)")
done
echo "walk without readers ahead: ScanFolder alone ${best_alone}s," \
     "$(ratio "$best_alone" "$best_find") x find"
# Cold cache, as root only: the caches are dropped before each run of either.
if [ "$(id -u)" = 0 ]; then
    cold() { sync; echo 3 > /proc/sys/vm/drop_caches; }
    cold_find=""
    cold_walk=""
    cold_alone=""
    for _ in $(seq 3); do
        cold
        start=$(now)
        find_walk > /dev/null
        cold_find=$(min "$cold_find" "$(seconds_since "$start")")
        cold
        start=$(now)
        "$BIN/bench_walk" "$SRC" "$DAY" > /dev/null
        cold_walk=$(min "$cold_walk" "$(seconds_since "$start")")
        cold
        start=$(now)
        "$BIN/bench_walk" "$SRC" "$DAY" 0 0 > /dev/null
        cold_alone=$(min "$cold_alone" "$(seconds_since "$start")")
    done
    echo "cold: find ${cold_find}s, bench_walk ${cold_walk}s, without readers ${cold_alone}s," \
         "best of 3"
    echo "COLD WALK RATIO $(ratio "$cold_walk" "$cold_find") (target <= 0.9)," \
         "without readers ahead $(ratio "$cold_alone" "$cold_find")"
fi
best_window=""
for _ in $(seq "$REPEATS"); do
    best_window=$(min "$best_window" "$(window_walk)")
done
echo "WINDOW WALK RATIO $(ratio "$best_window" "$best_find") (the window's selection ${best_window}s)"
rm -rf "$SRC"

# --- Copy: 20 000 files of 16 KiB in 200 folders -------------------------------------------
CSRC="$WORK/copy"
echo "generating the copy tree in $CSRC ..."
random_files_tree "$CSRC" 200
echo "$(find "$CSRC" -type f | wc -l) files"
cat "$CSRC"/*/* > /dev/null

best_cp=""
best_copy=""
best_copy_inside=""
best_window_copy=""
for _ in $(seq "$REPEATS"); do
    rm -rf "$WORK/cp-target" "$WORK/tarsel-target" "$WORK/window-target"
    sync
    start=$(now)
    cp -r --preserve=timestamps "$CSRC" "$WORK/cp-target"
    best_cp=$(min "$best_cp" "$(seconds_since "$start")")
    sync
    start=$(now)
    inside=$("$BIN/bench_copy" "$CSRC" "$WORK/tarsel-target" | cut -d' ' -f2)
    best_copy=$(min "$best_copy" "$(seconds_since "$start")")
    best_copy_inside=$(min "$best_copy_inside" "$inside")
    sync
    best_window_copy=$(min "$best_window_copy" \
        "$("$BIN/bench_windowcopy" "$CSRC" "$WORK/window-target" 2> /dev/null | cut -d' ' -f2)")
done
diff -r "$CSRC" "$WORK/tarsel-target" > /dev/null || { echo "the copy differs" >&2; exit 1; }
diff -r "$CSRC" "$WORK/window-target" > /dev/null || { echo "the window's copy differs" >&2; exit 1; }
echo "copy: cp ${best_cp}s, RunCopy ${best_copy_inside}s (bench_copy with its walk and start-up" \
     "${best_copy}s), the window's copy command ${best_window_copy}s, best of $REPEATS"
echo "COPY RATIO $(ratio "$best_copy_inside" "$best_cp") (target <= 1.0)," \
     "with the walk and start-up $(ratio "$best_copy" "$best_cp")"
echo "WINDOW COPY RATIO $(ratio "$best_window_copy" "$best_cp") (the window's own copy path," \
     "target <= 1.0)"
# The same copy with each file copied in its turn, no worker.
best_in_turn=""
for _ in $(seq "$REPEATS"); do
    rm -rf "$WORK/tarsel-target"
    sync
    best_in_turn=$(min "$best_in_turn" \
        "$("$BIN/bench_copy" "$CSRC" "$WORK/tarsel-target" 0 | cut -d' ' -f2)")
done
echo "copy without workers: RunCopy ${best_in_turn}s, $(ratio "$best_in_turn" "$best_cp") x cp"

rm -rf "$CSRC" "$WORK/cp-target" "$WORK/tarsel-target"

# --- A million selected files: 1 000 000 files in 10 000 folders, all written on DAY ----------
BIG="$WORK/million"
echo "generating a million files in $BIG ..."
awk 'BEGIN { for (t = 0; t < 100; t++) for (s = 0; s < 100; s++)
                 printf "dossier_%03d/sous_dossier_%03d\n", t, s }' > "$WORK/big-folders.txt"
mkdir "$BIG"
(cd "$BIG" && xargs mkdir -p < "$WORK/big-folders.txt")
# Files of one folder were written in 100 different seconds of the day.
for i in $(seq 0 99); do
    sec=$(printf '%02d' $((i % 60)))
    min=$(printf '%02d' $((i / 60)))
    (cd "$BIG" && awk -v i="$i" '{ print $0 "/fichier_numero_" i ".txt" }' "$WORK/big-folders.txt" \
        | xargs touch -d "$DAY 12:$min:$sec")
done
big_found=$(find "$BIG" -type f -newermt "$DAY" ! -newermt "$NEXT_DAY" | wc -l)
start=$(now)
find "$BIG" -type f -newermt "$DAY" ! -newermt "$NEXT_DAY" > /dev/null
big_find=$(seconds_since "$start")
read -r rows walk per_row clear again scroll < <("$BIN/bench_selection" "$BIG" "$DAY" 2> /dev/null)
echo "million: find ${big_find}s for $big_found files; the window selected $rows rows in ${walk}s," \
     "a second selection ${again}s, \"Tout Effacer\" ${clear}s, 50 jumps through the grid ${scroll}s"
echo "MILLION WALK RATIO $(ratio "$walk" "$big_find"), second selection $(ratio "$again" "$big_find")"
echo "MEMORY PER ROW $per_row bytes (target <= 400)"
