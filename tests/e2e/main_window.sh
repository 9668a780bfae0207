#!/usr/bin/env bash
# The main window as a user meets it: its title and size, and the three ways the program ends.
# Usage: main_window.sh <ardivo> <scaled_size helper>
source "$(dirname "$0")/lib.sh"
app=$1
scaled_size=$2

start_display

# The window appears titled exactly "Ardivo", with the client size the screen's scaling gives.
start_app "$app"
win=$(wait_window Ardivo)
read -r want_w want_h < <("$scaled_size" main)
window_geometry "$win"
[ "$WIN_W" = "$want_w" ] && [ "$WIN_H" = "$want_h" ] || fail "client area ${WIN_W}x$WIN_H, expected ${want_w}x$want_h"

# "Sair" ends the program at once with status 1.
click_design "$win" 440 355 532 396
wait_app
[ "$APP_RC" = 1 ] || fail "Sair did not end the program with status 1"

# Closing the window through the window manager ends it with status 0, also while the credits
# window is shown.
start_app "$app"
win=$(wait_window Ardivo)
click_design "$win" 60 20 532 396
wait_window "Créditos" >/dev/null
wmctrl -c Ardivo
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window did not end the program with status 0"

# The session ending (SIGTERM) ends it at once with status 0.
start_app "$app"
wait_window Ardivo >/dev/null
kill -TERM "$APP_PID"
wait_app
[ "$APP_RC" = 0 ] || fail "SIGTERM did not end the program with status 0"

echo "main window: all checks passed"
