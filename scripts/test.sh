#!/usr/bin/env bash
# Builds Ardivo and runs every test: the default build, the sanitizer build, and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

werror=OFF
[ "${CI:-}" = true ] && werror=ON
jobs=$(nproc)

for preset in default asan; do
    echo "== $preset build"
    cmake --preset "$preset" -DARDIVO_WERROR="$werror" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

if [ -f tests/fuzz/CMakeLists.txt ] && command -v clang++ >/dev/null; then
    echo "== fuzz build"
    cmake --preset fuzz -DARDIVO_WERROR="$werror" >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    ctest --test-dir build/fuzz --output-on-failure
fi
