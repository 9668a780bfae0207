#!/usr/bin/env bash
# The filter (`ardivo -c N FILE`) beside cat and tr on one file from the page cache, each pair timed
# side by side by farm-bench (A B A B ...), writing to /dev/null; then the round trip through pipes
# checked byte for byte, and the peak RSS (VmHWM) of the filter at two sizes, which must be the same.
# Usage: bench/run_filter.sh [FOLDER [MIB [RUNS]]]
#   FOLDER keeps the file and the reports (build/filter-bench), MIB its size (1024), RUNS per command
#   (9). ARDIVO names another binary (build/default/app/ardivo, built first unless FILTER_NO_BUILD=1).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/filter-bench}")
mib=${2:-1024}
runs=${3:-9}
mkdir -p "$out"
if [ -z "${ARDIVO:-}" ] && [ -z "${FILTER_NO_BUILD:-}" ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default -j 4 --target ardivo >/dev/null
fi
app=$(realpath "${ARDIVO:-build/default/app/ardivo}")
command -v farm-bench >/dev/null || { echo "farm-bench is not on PATH" >&2; exit 1; }

file=$out/input-$mib.bin
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" != $((mib << 20)) ]; then
    head -c $((mib << 20)) /dev/urandom >"$file"
fi
cat "$file" >/dev/null # into the page cache
# tr's form of the same shift by 3: every byte value moves up by 3, wrapping.
tr_shift="tr '\\000-\\377' '\\003-\\377\\000-\\002'"

echo "== byte-exact round trip of $mib MiB through pipes"
"$app" -c 3 <"$file" | "$app" -d 3 | cmp - "$file"
"$app" -c 3 "$file" | cmp - <(eval "$tr_shift" <"$file")
echo "   identical, and the encoding is tr's shift"

bench() { # name, A, B
    echo "== $1"
    farm-bench -n "$runs" --warmup 2 --timeout 900 --vs "sh -c \"$3\"" -- sh -c "$2" | tee "$out/$1.txt"
}
bench ardivo-vs-cat "exec '$app' -c 3 '$file' >/dev/null" "exec cat '$file' >/dev/null"
bench ardivo-vs-tr "exec '$app' -c 3 <'$file' >/dev/null" "exec $tr_shift <'$file' >/dev/null"
bench ardivo-vs-cat-pipe "'$app' -c 3 '$file' | cat >/dev/null" "cat '$file' | cat >/dev/null"

echo "== peak RSS (VmHWM, /usr/bin/time's maximum resident set size)"
for size in 1 "$mib"; do
    head -c $((size << 20)) "$file" >"$out/part.bin"
    for what in ardivo cat; do
        case $what in
        ardivo) cmd=("$app" -c 3 "$out/part.bin") ;;
        cat) cmd=(cat "$out/part.bin") ;;
        esac
        kib=$(/usr/bin/time -f %M "${cmd[@]}" 2>&1 >/dev/null | tail -n1)
        echo "   $what, $size MiB: $kib KiB"
    done
done
"$app" --version >/dev/null
echo "   ardivo --version alone: $(/usr/bin/time -f %M "$app" --version 2>&1 >/dev/null | tail -n1) KiB"
rm -f "$out/part.bin"
