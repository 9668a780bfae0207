#!/usr/bin/env bash
# Fails when clang-format (with the repository's .clang-format) would change any tracked C++ file,
# and names each such file. Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "check_format: no C++ files found (not a git checkout?)" >&2; exit 1; }

if report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
    echo "check_format: ${#files[@]} C++ files as clang-format leaves them"
    exit 0
fi
# The first differences, so the failure says what is wrong without a second command.
head -n 30 <<<"$report" >&2
mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' <<<"$report" | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "check_format: clang-format would change ${#unformatted[@]} file(s):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    echo "fix with: clang-format -i ${unformatted[*]}" >&2
else
    echo "check_format: clang-format failed" >&2
fi
exit 1
