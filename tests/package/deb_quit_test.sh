#!/usr/bin/env bash
# Unpacks the built package into a throw-away root and runs its program on a private X server: the main window shows,
# carries its icon and the class the desktop entry names, and a click on the "Sair" panel ends it with status 1.
# Usage: deb_quit_test.sh DEB_DIR VERSION APP_ID
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"
deb_dir=$1 version=$2 id=$3

deb=$deb_dir/ardivo_${version}_$(dpkg --print-architecture).deb
root=$E2E_TMP/root
mkdir -p "$root"
dpkg -x "$deb" "$root"
start_display
start_app "$root/usr/bin/ardivo"
wid=$(wait_window Ardivo)

# The title bar, the task switcher and the dock draw the window's own icon.
# Only its first words: with every icon size the property is large, and cutting the output short
# with head would kill xprop with SIGPIPE, which pipefail turns into a silent failure.
icon=$(xprop -len 16 -id "$wid" _NET_WM_ICON)
[[ $icon == "_NET_WM_ICON(CARDINAL) = "* ]] || fail "the main window has no icon"

# Docks match a running window to its desktop entry by StartupWMClass against WM_CLASS.
wm_class=$(xprop -id "$wid" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$id.desktop")
if [ -z "$startup_class" ] || [[ $wm_class != *"\"$startup_class\""* ]]; then
    fail "StartupWMClass='$startup_class' matches neither part of $wm_class"
fi

# "Sair": the bottom panel of the command column, (412,335) 110x40 in a 532x396 client area.
click_design "$wid" 467 355 532 396
wait_app
[ "$APP_RC" = 1 ] || fail "exit status $APP_RC, not 1"
echo "all good"
