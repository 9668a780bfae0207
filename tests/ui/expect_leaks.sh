#!/usr/bin/env bash
# Keeps the suppression file honest: runs the program built to leak (leaky_test.cpp) under
# LeakSanitizer with the widget tests' suppressions, and passes only when both its leaks are
# reported, each with the function it leaked in, and its test slots themselves passed.
# Usage: expect_leaks.sh LEAKY_TEST SUPPRESSIONS
set -uo pipefail
program=$1 suppressions=$2

log=$(mktemp)
trap 'rm -f "$log"' EXIT
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$suppressions" \
    "$program" >"$log" 2>&1
rc=$?

fail() {
    cat "$log"
    echo "FAIL: $*" >&2
    exit 1
}
[ "$rc" -ne 0 ] || fail "the leaking program passed: LeakSanitizer reported nothing"
grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log" || fail "exit status $rc, but no leak report"
grep -Eq '^Totals: [0-9]+ passed, 0 failed' "$log" || fail "a test slot failed: the leaks are not the only fault"
# Each leak's stack names the function that leaked (the symbolizer may leave out its class, or put
# the anonymous namespace before it).
for where in leakInASlot mousePressEvent; do
    grep -Eq "^ *#[0-9]+ .* in (\(anonymous namespace\)::)?([A-Za-z:]*::)?$where[( ].*leaky_test\.cpp" "$log" ||
        fail "no leak reported in $where"
done
echo "LeakSanitizer reported both deliberate leaks through $(basename "$suppressions")"
