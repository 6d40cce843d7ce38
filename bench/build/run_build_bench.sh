#!/usr/bin/env bash
# Builds e-books with the real build engine and the real template, against cat of the template and the
# same files into one file (and, for a replaced e-book, against cat to a new name and mv over the old
# file), and the protection modes against mode 0. Runs are interleaved A/B (the
# order turns each pair); each figure is the median of the pair ratios, with their range.
#   run_build_bench.sh <build_driver> <template program> [pairs]
# WD_BENCH_DIR sets the scratch folder (default: a new folder under /tmp, removed at the end).
set -euo pipefail
driver=$(realpath "$1")
template=$(realpath "$2")
pairs=${3:-7}
work=${WD_BENCH_DIR:-$(mktemp -d /tmp/wd-build-bench.XXXXXX)}
[ -n "${WD_BENCH_DIR:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/builder/template" "$work/out"
cp "$template" "$work/builder/template/default.tpl"
tpl="$work/builder/template/default.tpl"
echo "template $(basename "$template"): $(($(stat -c %s "$tpl") / 1024)) KiB; $pairs pairs per figure"

# name count bytes-each [one big file] [pages]
make_set() {
    [ -d "$work/$1" ] && return
    mkdir -p "$work/$1"
    "$driver" generate "$work/$1" "$2" "$3" "${4:-0}" "${5:-}"
}
make_set big 2000 125000 50000000 # about 300 MB, one file of 50 MB among them
make_set small10k 10000 1024
make_set small1k 1000 1024
make_set pages 2000 100000 0 pages
make_set onepage 1 50000000 0 pages
make_set tinypage 1 1 0 pages

now() { echo "${EPOCHREALTIME/./}"; } # microseconds
# median, then the range, of the numbers on standard input
summary() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f (min %.3f, max %.3f)", m, v[1], v[NR] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }

# build set mode [keep]: whole-process microseconds; the driver's own line (peak KiB, in-process
# microseconds) goes to $work/last
time_build() {
    [ "${3:-}" = keep ] || rm -f "$work/out/book.exe"
    local start end
    start=$(now)
    "$driver" build "$work/builder" "$work/$1" "$work/out" book.exe "$2" > "$work/last"
    end=$(now)
    echo $((end - start))
}
inprocess() { cut -d' ' -f2 "$work/last"; }
peak() { cut -d' ' -f1 "$work/last"; }
time_cat() {
    rm -f "$work/out/cat.out"
    local start end
    start=$(now)
    cat "$tpl" "$work/$1"/* > "$work/out/cat.out"
    end=$(now)
    echo $((end - start))
}
# The same bytes put in place of an existing file the way the build does it: written under another
# name, then renamed over the old one. The file system may write a replacing file out at the rename
# (ext4 does), which a plain cat into a new file never waits for.
time_cat_replace() {
    [ -e "$work/out/cat.out" ] || cat "$tpl" > "$work/out/cat.out"
    local start end
    start=$(now)
    cat "$tpl" "$work/$1"/* > "$work/out/cat.new" && mv -f "$work/out/cat.new" "$work/out/cat.out"
    end=$(now)
    echo $((end - start))
}
fresh() { cat "$tpl" "$work/$1"/* > /dev/null; }

# The second figure leaves out the driver's own start-up (mostly loading the Qt libraries that the
# builder's core brings along), which the builder pays once when it starts, not at each build.
compare_with_cat() { # label set goal [keep [cat-command label]]
    local ratios=() inside=() b c i against=${5:-time_cat}
    for ((i = 0; i < pairs; i++)); do
        fresh "$2"
        if ((i % 2 == 0)); then b=$(time_build "$2" 0 "${4:-}"); c=$($against "$2"); else c=$($against "$2"); b=$(time_build "$2" 0 "${4:-}"); fi
        ratios+=("$(ratio "$b" "$c")")
        inside+=("$(ratio "$(inprocess)" "$c")")
        echo "  pair $((i + 1)): build ${b} us (inside the process $(inprocess) us), cat ${c} us" >&2
    done
    echo "$1: build / ${6:-cat} $(printf '%s\n' "${ratios[@]}" | summary), goal <= $3"
    echo "  the same, build time inside the process: $(printf '%s\n' "${inside[@]}" | summary)"
}

compare_builds() { # label goal setA modeA setB modeB: in-process time of A over B
    local ratios=() a b i
    for ((i = 0; i < pairs; i++)); do
        fresh "$3"
        [ "$3" = "$5" ] || fresh "$5"
        if ((i % 2 == 0)); then
            time_build "$3" "$4" > /dev/null; a=$(inprocess); time_build "$5" "$6" > /dev/null; b=$(inprocess)
        else
            time_build "$5" "$6" > /dev/null; b=$(inprocess); time_build "$3" "$4" > /dev/null; a=$(inprocess)
        fi
        ratios+=("$(ratio "$a" "$b")")
        echo "  pair $((i + 1)): ${a} us against ${b} us" >&2
    done
    echo "$1: $(printf '%s\n' "${ratios[@]}" | summary), goal <= $2"
}

compare_with_cat "2,000 files / 300 MB, mode 0, new e-book" big 1.3
time_build big 0 > /dev/null
compare_with_cat "2,000 files / 300 MB, mode 0, replacing an e-book" big 1.3 keep
compare_with_cat "2,000 files / 300 MB, mode 0, replacing an e-book" big 1.3 keep time_cat_replace \
    "(cat to a new name, then mv over the old file)"
compare_with_cat "10,000 files of 1 KB, mode 0" small10k 1.5
compare_builds "10,000 / 1,000 files of 1 KB, build time inside the process" 12 small10k 0 small1k 0
compare_builds "2,000 pages of 100 KB, mode 2 / mode 0" 2.5 pages 2 pages 0
compare_builds "2,000 pages of 100 KB, mode 3 / mode 0" 3 pages 3 pages 0

# Peak memory a 50 MB page adds: the build of that page less the build of a 1-byte page, both whole
# processes, as the median over the runs.
page_kib=$(($(stat -c %s "$work/onepage/file0.htm") / 1024))
largest_kib=$(($(find "$work/big" -type f -printf '%s\n' | sort -n | tail -1) / 1024))
time_build big 0 > /dev/null
echo "300 MB set, mode 0: peak memory $(peak) KiB; the largest file is ${largest_kib} KiB"
for mode in 0 1 2 3; do
    added=()
    for ((i = 0; i < pairs; i++)); do
        time_build onepage "$mode" > /dev/null; with=$(peak)
        time_build tinypage "$mode" > /dev/null; without=$(peak)
        added+=("$(ratio "$((with - without))" "$page_kib")")
    done
    echo "one 50 MB page, mode $mode: peak memory added / page size $(printf '%s\n' "${added[@]}" | summary), goal <= 3"
done
