#!/usr/bin/env bash
# The credits window as a user meets it: the banner shows it, Ok and the title bar only hide it,
# it comes back as the same window, and the program still ends normally.
# Usage: credits.sh <ardivo> <scaled_size helper>
source "$(dirname "$0")/lib.sh"
app=$1
scaled_size=$2

start_display
start_app "$app"
main=$(wait_window Ardivo)

# "Baixado em" (Panel9, design 1,1 118x39) shows the window titled exactly "Créditos".
click_design "$main" 60 20 532 396
credits=$(wait_window "Créditos")
[ "$(xdotool getwindowname "$credits")" = "Créditos" ] || fail "title is '$(xdotool getwindowname "$credits")'"
read -r want_w want_h < <("$scaled_size" credits)
window_geometry "$credits"
[ "$WIN_W" = "$want_w" ] && [ "$WIN_H" = "$want_h" ] || fail "client area ${WIN_W}x$WIN_H, expected ${want_w}x$want_h"
[[ $(xprop -id "$credits" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]] || fail "the credits window does not stay on top"
actions=$(xprop -id "$credits" _NET_WM_ALLOWED_ACTIONS)
[[ $actions == *_NET_WM_ACTION_MINIMIZE* ]] || fail "the credits window cannot be minimized"
[[ $actions != *_NET_WM_ACTION_MAXIMIZE* ]] || fail "the credits window can be maximized"

# Ok (design 510,304 75x25) hides it; the window still exists, only unmapped.
click_design "$credits" 547 316 592 338
wait_window_gone "Créditos"
all=$(xdotool search --name '^Créditos$' || true)
grep -qx "$credits" <<<"$all" || fail "the credits window was destroyed, not hidden"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended when the credits window was hidden"

# The host name in the banner (Label2, design 195,8 118x24 in the window) shows the same window
# again. Ok was clicked last, so it has the focus and Enter presses it.
click_design "$main" 250 20 532 396
again=$(wait_window "Créditos")
[ "$again" = "$credits" ] || fail "a second credits window ($again) appeared instead of $credits"
xdotool key --clearmodifiers Return
wait_window_gone "Créditos"

# Shown once more: it belongs to the main window. A pointer click right after the window manager
# restores the two windows may meet them still being stacked, so the window manager closes it.
click_design "$main" 60 20 532 396
wait_window "Créditos" >/dev/null
# No taskbar entry of its own, minimized and restored with it.
[[ $(xprop -id "$credits" WM_TRANSIENT_FOR) == *"# $(printf '0x%x' "$main")" ]] ||
    fail "the credits window is not the main window's transient: $(xprop -id "$credits" WM_TRANSIENT_FOR)"
map_state() { xwininfo -id "$1" | sed -n 's/^ *Map State: *//p'; }
wait_map_state() {
    local i
    for i in $(seq 100); do
        [ "$(map_state "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "window $1 is $(map_state "$1"), not $2"
}
xdotool windowminimize "$main"
wait_map_state "$credits" IsUnMapped
wmctrl -i -a "$main"
wait_map_state "$main" IsViewable
wait_map_state "$credits" IsViewable

# Closing it through the window manager also only hides it.
wmctrl -i -c "$credits"
wait_window_gone "Créditos"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended when the credits window was closed"

# Closing the main window ends the program with status 0.
wmctrl -i -c "$main"
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC, expected 0"

echo "credits window: all checks passed"
