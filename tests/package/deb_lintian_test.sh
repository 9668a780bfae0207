#!/usr/bin/env bash
# Runs lintian on the built package, as Debian's archive would: any error (E) or warning (W) fails. The information
# tags (I) left are printed, for the release notes to account for.
# Usage: deb_lintian_test.sh DEB_DIR VERSION
set -euo pipefail
deb_dir=$1 version=$2

deb=$deb_dir/ardivo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in $deb_dir" >&2; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

# --info shows the I tags too. lintian's exit status reflects errors only, so the tags decide; a failing status with
# no tag means it could not check at all.
rc=0
out=$(lintian --info --tag-display-limit 0 --allow-root "$deb" 2>&1) || rc=$?
echo "$out"
bad=$(grep -E '^[EW]: ' <<<"$out" || true)
[ -z "$bad" ] || { echo "FAIL: lintian reports errors or warnings:" >&2; echo "$bad" >&2; exit 1; }
[ "$rc" = 0 ] || { echo "FAIL: lintian ended with status $rc" >&2; exit 1; }
echo "== information tags left"
grep -E '^I: ' <<<"$out" || echo "(none)"
echo "all good"
