#!/bin/bash
# Helpers shared by the benchmark scripts, which source this file: timing and the generated
# trees. See bench/README.md.

now() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.6f", (b - a) / 1e9 }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# random_files_tree FOLDER COUNT: COUNT folders of 100 files of 16 KiB of random bytes each.
random_files_tree() {
    local folder
    for d in $(seq 0 $(($2 - 1))); do
        folder=$(printf '%s/d%03d' "$1" "$d")
        mkdir -p "$folder"
        head -c $((100 * 16384)) /dev/urandom | split -b 16384 -a 2 -d - "$folder/f"
    done
}

# text_files_tree FOLDER COUNT: COUNT folders of 100 files of 16 KiB (the last a little less)
# of text that deflates to about two thirds: random letters and digits in lines of 76, 21 277
# lines a folder.
text_files_tree() {
    local folder
    for d in $(seq 0 $(($2 - 1))); do
        folder=$(printf '%s/d%03d' "$1" "$d")
        mkdir -p "$folder"
        head -c $((21277 * 57)) /dev/urandom | base64 -w 76 | tr 'A-Z+/' 'a-z  ' |
            split -b 16384 -a 2 -d - "$folder/f"
    done
}

# walk_tree FOLDER LISTS DAY [OTHER_DAY]: 200 000 empty files in 20 000 folders, 1 % of them
# written on DAY, the others on OTHER_DAY (now when not given). LISTS is a folder that receives
# the lists of folders and files (folders.txt, files.txt).
walk_tree() {
    awk 'BEGIN { for (t = 0; t < 200; t++) { printf "d%03d\n", t;
                                               for (s = 0; s < 99; s++) printf "d%03d/s%02d\n", t, s } }' \
        > "$2/folders.txt"
    awk 'BEGIN { for (i = 0; i < 10; i++) printf "f%d.txt\n", i }' > "$2/names.txt"
    mkdir "$1"
    (cd "$1" && xargs mkdir -p < "$2/folders.txt")
    awk 'NR == FNR { name[n++] = $0; next } { for (i = 0; i < n; i++) print $0 "/" name[i] }' \
        "$2/names.txt" "$2/folders.txt" > "$2/files.txt"
    if [ -n "${4:-}" ]; then
        (cd "$1" && xargs touch -d "$4 12:00:00" < "$2/files.txt")
    else
        (cd "$1" && xargs touch < "$2/files.txt")
    fi
    (cd "$1" && awk 'NR % 100 == 0' "$2/files.txt" | xargs touch -d "$3 12:00:00")
}
