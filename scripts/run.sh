#!/usr/bin/env bash
# Builds Ardivo and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target ardivo
exec build/default/app/ardivo
