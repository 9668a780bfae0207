#!/usr/bin/env bash
# The program as installed from the package: the command line and the accessible tree, through the same end-to-end
# scripts that check the build.
# Usage: deb_command_line_test.sh DEB_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb_dir=$1 version=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb_dir/ardivo_${version}_$(dpkg --print-architecture).deb" "$root"
app=$root/usr/bin/ardivo

[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --version)" = "ardivo $version" ] || { echo "FAIL: --version" >&2; exit 1; }
bash "$here/../e2e/command_line.sh" "$app"
bash "$here/../e2e/accessibility.sh" "$app"
