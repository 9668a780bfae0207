#!/usr/bin/env bash
# Installs what building, running and testing Ardivo needs on Debian 12, and nothing when all is there.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache
    libattr1-dev libacl1-dev
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool openbox wmctrl x11-utils x11-xserver-utils imagemagick
    weston qt6-wayland
    fonts-liberation2 fonts-dejavu-core
    clang libclang-rt-14-dev clang-format
    desktop-file-utils appstream dpkg-dev file
    at-spi2-core python3-pyatspi dbus lintian
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Instalando: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
