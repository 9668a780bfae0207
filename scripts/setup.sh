#!/usr/bin/env bash
# Installs what building, running and testing Ardivo needs on Debian 12, and nothing when all is there.
# Usage: setup.sh [build]
#   build: only what configuring and building needs, so that the build can start while the rest
#   (what runs and checks it) installs; scripts/test.sh does that.
set -euo pipefail

build_packages=(
    g++ cmake ninja-build pkg-config ccache lld
    libattr1-dev libacl1-dev
    qt6-base-dev qt6-base-dev-tools
    libgtest-dev libgmock-dev libbenchmark-dev
)
check_packages=(
    qt6-qpa-plugins qt6-translations-l10n
    xvfb xauth xdotool openbox wmctrl x11-utils x11-xserver-utils imagemagick
    weston qt6-wayland
    fonts-liberation2 fonts-dejavu-core
    clang libclang-rt-14-dev clang-format
    desktop-file-utils appstream dpkg-dev file
    at-spi2-core python3-pyatspi dbus lintian
)
packages=("${build_packages[@]}")
[ "${1:-}" = build ] || packages+=("${check_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Instalando: ${missing[*]}" >&2
# Only once per run: the second group, installed while the build runs, finds the lists fresh.
lists=/var/lib/apt/lists
if [ -z "$(find "$lists" -maxdepth 1 -name '*Packages*' -mmin -60 -print -quit 2>/dev/null)" ]; then
    "${sudo[@]}" apt-get update -q
fi
# Without an fsync for every file unpacked: a crash while installing is the only case that needs them,
# and installing again mends it.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
