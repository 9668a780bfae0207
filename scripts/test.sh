#!/usr/bin/env bash
# Builds Ardivo and runs every check: the formatting, the tests of the default build, the same tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer (leaks included), and the fuzz targets.
# On two cores the stages overlap where one of them mostly waits: the packages the checks need install
# while the default build runs, the default tests (windows on a private display, mostly waiting for
# them) run while the asan and fuzz builds compile, and the fuzz targets run beside the rest of the
# asan build. Each stage's time is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$EPOCHREALTIME # the total counts the installing too
scripts/setup.sh build

werror=OFF
bench_compile_only=OFF
line_tables=OFF
# CI only compiles the benchmarks, so they get the tests' quick flags there, and it debugs nothing, so
# line tables do for a failure's backtrace; a developer's build keeps the benchmarks ready to measure
# with and full debug info.
[ "${CI:-}" = true ] && werror=ON && bench_compile_only=ON && line_tables=ON
jobs=$(nproc)
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

seconds_since() {
    local us=$((${EPOCHREALTIME/./} - ${1/./}))
    printf '%d.%d' $((us / 1000000)) $((us % 1000000 / 100000))
}

# Runs one stage in the foreground: stage NAME CMD...
stage() {
    local name=$1 start=$EPOCHREALTIME
    shift
    echo "== $name"
    "$@"
    echo "== $name: $(seconds_since "$start") s"
}

# Starts a stage in the background, its output in a log of its own: background NAME CMD...
declare -A bg_pid bg_start
background() {
    local name=$1
    shift
    echo "== $name (in the background, log: $logs/$name.log)"
    bg_start[$name]=$EPOCHREALTIME
    set -m # a process group of its own, so that a failure elsewhere can stop all of it
    {
        local rc=0
        "$@" || rc=$?
        echo "== $name: $(seconds_since "${bg_start[$name]}") s, exit status $rc"
        exit "$rc"
    } </dev/null >"$logs/$name.log" 2>&1 &
    bg_pid[$name]=$!
    set +m
}

# A failed stage ends the run: stop what still runs in the background.
trap 'for pid in "${bg_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done' EXIT

# Waits for a background stage, shows its log and fails if it failed: finish NAME
finish() {
    local name=$1 rc=0
    wait "${bg_pid[$name]}" || rc=$?
    unset "bg_pid[$name]"
    echo "== $name: output"
    cat "$logs/$name.log" # ends with the stage's own time
    [ "$rc" -eq 0 ] || { echo "FAILED: $name" >&2; exit "$rc"; }
}

configure() {
    local preset
    for preset in "$@"; do
        cmake --preset "$preset" -DARDIVO_WERROR="$werror" -DARDIVO_BENCH_COMPILE_ONLY="$bench_compile_only" \
            -DARDIVO_LINE_TABLES="$line_tables" >/dev/null
    done
}
stage configure configure default

# In the background only where installing asks for no password: as root, or with sudo that needs none.
if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
    background setup scripts/setup.sh
else
    stage setup scripts/setup.sh
fi
stage "default build" cmake --build --preset default -j "$jobs"
if [ -n "${bg_pid[setup]:-}" ]; then finish setup; fi
stage format scripts/check_format.sh

# Only now: the asan build's compiler (clang) is among what installs beside the default build.
stage "asan configure" configure asan
background "asan build" cmake --build --preset asan -j "$jobs"
# The fuzz targets build beside it, one compile at a time (it is the smallest build).
fuzz=false
if [ -f tests/fuzz/CMakeLists.txt ] && command -v clang++ >/dev/null; then
    fuzz=true
    background "fuzz build" sh -c "cmake --preset fuzz -DARDIVO_WERROR=$werror -DARDIVO_LINE_TABLES=$line_tables >/dev/null &&
        cmake --build --preset fuzz -j 1"
fi
stage "default tests" ctest --preset default -j "$jobs"

# The fuzz targets each run for a fixed time, all at once, beside the rest of the asan build: the
# default tests, whose windows must answer in time, are done, and the asan tests that follow have the
# cores to themselves.
if $fuzz; then
    finish "fuzz build"
    background fuzz ctest --preset fuzz -j 8
fi
finish "asan build"
# One test more than the cores: the end-to-end tests spend part of their time waiting on their
# windows, and with as many tests as cores a tenth of the cores' time went idle.
stage "asan tests" ctest --preset asan -j $((jobs + 1))
if $fuzz; then finish fuzz; fi

echo "== all checks passed in $(seconds_since "$started") s"
