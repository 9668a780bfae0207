#!/usr/bin/env bash
# The program as a screen reader meets it: over the accessibility bus, its controls carry names,
# roles and actions, and pressing "Codificar" or "Créditos" through them shows those windows.
# Started with a file, the editor holds that file's text, and what the program does is announced
# (heard by an event listener, as Orca hears it).
# Usage: accessibility.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

start_display
start_accessibility_bus
# A key of its own for a letter Windows-1252 has not, typed into the editor.
free=$(xmodmap -pke | sed -n 's/^keycode *\([0-9]*\) = *$/\1/p' | tail -n1)
xmodmap -e "keycode $free = lstroke Lstroke"

# Runs the checker in the background, and returns once its event listener is registered.
start_check() {
    rm -f "$E2E_TMP/ready"
    /usr/bin/python3 "$(dirname "$0")/accessibility.py" "$E2E_TMP/ready" "$@" &
    CHECK_PID=$!
    E2E_PIDS+=("$CHECK_PID")
    wait_until 15 "the checker's event listener" test -s "$E2E_TMP/ready"
}
check_passed() {
    wait "$CHECK_PID" || fail "$1"
}

start_check
start_app "$app"
check_passed "the accessible tree, started with no file"
wait_window Ardivo >/dev/null
wmctrl -c Ardivo
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC"

# Not UTF-8 (a lone 0xE7, "ç" in Windows-1252): the text is one Windows-1252 character per byte.
printf 'linha um\r\nlinha dois \xe7' >"$E2E_TMP/aberto.txt"
start_check --text "$E2E_TMP/aberto.txt"
start_app "$app" "$E2E_TMP/aberto.txt"
check_passed "the accessible tree and the announcements, started with a file"

echo "accessibility: all checks passed"
