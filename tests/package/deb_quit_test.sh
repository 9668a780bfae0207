#!/usr/bin/env bash
# Unpacks the built package into a throw-away root and runs its program on a private X server: the main window shows,
# carries its icon and the class the desktop entry names, and a click on the "Sair" panel ends it with status 1.
# Usage: deb_quit_test.sh DEB_DIR VERSION APP_ID
set -euo pipefail
deb_dir=$1 version=$2 id=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=x_session.sh
source "$here/x_session.sh"

deb=$deb_dir/ardivo_${version}_$(dpkg --print-architecture).deb
root=$(mktemp -d)
app=
cleanup() {
    if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    fi
    stop_x_session
    rm -rf "$root"
}
trap cleanup EXIT

dpkg -x "$deb" "$root"
start_x_session
echo "X server on $DISPLAY"

QT_QPA_PLATFORM=xcb "$root/usr/bin/ardivo" &
app=$!

wid=
for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || { echo "FAIL: the program ended before showing its window" >&2; app=; exit 1; }
    wid=$(xdotool search --onlyvisible --name '^Ardivo$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: no visible window titled Ardivo" >&2; exit 1; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The title bar, the task switcher and the dock draw the window's own icon.
icon=$(xprop -id "$wid" _NET_WM_ICON | head -c 80)
echo "_NET_WM_ICON: $icon..."
[[ $icon == "_NET_WM_ICON(CARDINAL) = "* ]] || fail "the main window has no icon"

# Docks match a running window to its desktop entry by StartupWMClass against WM_CLASS.
wm_class=$(xprop -id "$wid" WM_CLASS)
echo "$wm_class"
desktop=$root/usr/share/applications/$id.desktop
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
if [ -z "$startup_class" ] || [[ $wm_class != *"\"$startup_class\""* ]]; then
    fail "StartupWMClass='$startup_class' matches neither part of $wm_class"
fi

# "Sair" is the bottom panel of the command column: at (412,335), 110x40, in a client area designed at 532x396. The
# window scales itself to the screen, so its place follows the window's actual size.
status=
for attempt in 1 2 3; do
    geometry=$(xdotool getwindowgeometry --shell "$wid")
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    x=$(((412 + 55) * width / 532))
    y=$(((335 + 20) * height / 396))
    echo "click $attempt on Sair at $x,$y of a ${width}x${height} window"
    xdotool mousemove --window "$wid" "$x" "$y" click 1
    # A click that comes before the program handles input is lost; then try again.
    for _ in $(seq 50); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 "$app" 2>/dev/null; then
        status=0
        wait "$app" || status=$?
        app=
        break
    fi
done

if [ -z "$status" ]; then
    fail "the program still runs after three clicks on Sair"
else
    echo "exit status $status"
    [ "$status" -eq 1 ] || fail "exit status $status, not 1"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all good"
