#!/usr/bin/env bash
# The program as a screen reader meets it: over the accessibility bus, its controls carry names,
# roles and actions, and pressing "Codificar" or "Créditos" through them shows those windows.
# Started with a file, the editor holds that file's text.
# Usage: accessibility.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1
check=(/usr/bin/python3 "$(dirname "$0")/accessibility.py")

start_display
start_accessibility_bus

start_app "$app"
wait_window Ardivo >/dev/null
"${check[@]}" || fail "the accessible tree, started with no file"
wmctrl -c Ardivo
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC"

printf 'linha um\r\nlinha dois' >"$E2E_TMP/aberto.txt"
start_app "$app" "$E2E_TMP/aberto.txt"
wait_window Ardivo >/dev/null
"${check[@]}" --text "$E2E_TMP/aberto.txt" || fail "the accessible tree, started with a file"

echo "accessibility: all checks passed"
