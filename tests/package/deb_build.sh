#!/usr/bin/env bash
# Builds the Debian package from the built tree into OUT_DIR, afresh, as a release would.
# Usage: deb_build.sh CPACK BUILD_DIR OUT_DIR
set -euo pipefail
cpack=$1 build=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out"
mapfile -t debs < <(find "$out" -maxdepth 1 -name '*.deb')
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one package in $out, found ${#debs[@]}" >&2; exit 1; }
ls -l "${debs[0]}"
