#!/usr/bin/env bash
# Builds e-books with the real build engine against cat of the template and the same files into one
# file, interleaved A/B, and prints the median ratios and the builder's peak memory.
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

# name count bytes-each [one big file]
make_set() {
    [ -d "$work/$1" ] && return
    mkdir -p "$work/$1"
    "$driver" generate "$work/$1" "$2" "$3" "${4:-0}"
}
make_set big 2000 125000 50000000 # about 300 MB, one file of 50 MB among them
make_set small10k 10000 1024
make_set small1k 1000 1024

now() { echo "${EPOCHREALTIME/./}"; } # microseconds
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

time_build() { # set [keep]; the builder's peak memory goes to $work/peak
    [ "${2:-}" = keep ] || rm -f "$work/out/book.exe"
    local start end
    start=$(now)
    "$driver" build "$work/builder" "$work/$1" "$work/out" book.exe 0 > "$work/peak"
    end=$(now)
    echo $((end - start))
}
time_cat() {
    rm -f "$work/out/cat.out"
    local start end
    start=$(now)
    cat "$tpl" "$work/$1"/* > "$work/out/cat.out"
    end=$(now)
    echo $((end - start))
}
fresh() { cat "$tpl" "$work/$1"/* > /dev/null; }

compare_with_cat() { # set goal [keep]
    local ratios=() b c i
    for ((i = 0; i < pairs; i++)); do
        fresh "$1"
        if ((i % 2 == 0)); then b=$(time_build "$1" "${3:-}"); c=$(time_cat "$1"); else c=$(time_cat "$1"); b=$(time_build "$1" "${3:-}"); fi
        ratios+=("$(awk -v b="$b" -v c="$c" 'BEGIN { printf "%.3f", b / c }')")
        echo "  pair $((i + 1)): build ${b} us, cat ${c} us" >&2
    done
    local m
    m=$(printf '%s\n' "${ratios[@]}" | median)
    echo "$1: build / cat median ratio $m (goal <= $2), peak memory of the last build $(cat "$work/peak") KiB"
}

compare_with_cat big 1.3
largest=$(find "$work/big" -type f -printf '%s\n' | sort -n | tail -1)
echo "big: largest content file $((largest / 1024)) KiB; memory goal <= $(((largest / 1024) + 65536)) KiB; peak $(cat "$work/peak") KiB"
compare_with_cat small10k 1.5
# For information: rebuilding over an earlier e-book adds the one flush to disk before it is replaced.
time_build big > /dev/null
echo "replacing an earlier e-book:" && compare_with_cat big "-" keep

ratios=()
for ((i = 0; i < pairs; i++)); do
    fresh small10k
    fresh small1k
    if ((i % 2 == 0)); then a=$(time_build small10k); s=$(time_build small1k); else s=$(time_build small1k); a=$(time_build small10k); fi
    ratios+=("$(awk -v a="$a" -v s="$s" 'BEGIN { printf "%.3f", a / s }')")
    echo "  pair $((i + 1)): 10,000 files ${a} us, 1,000 files ${s} us" >&2
done
echo "small10k / small1k build median ratio $(printf '%s\n' "${ratios[@]}" | median) (goal <= 12)"
