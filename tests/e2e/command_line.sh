#!/usr/bin/env bash
# The command line: --help and --version answer on standard output with no display and no window;
# a command line the program refuses is explained on the error stream with status 2; a file that
# cannot be opened gets the same error box as Open gives, over the main window.
# Usage: command_line.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

# No display at all: a window would make Qt abort instead.
run_headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" && RC=0 || RC=$?
}

run_headless --help
[ "$RC" = 0 ] || fail "--help ended with status $RC: $(cat "$E2E_TMP/err")"
head -n1 "$E2E_TMP/out" | grep -qx 'Uso: ardivo \[OPÇÃO\] \[ARQUIVO\]' || fail "--help printed: $(cat "$E2E_TMP/out")"
[ ! -s "$E2E_TMP/err" ] || fail "--help wrote to the error stream: $(cat "$E2E_TMP/err")"

run_headless --version
[ "$RC" = 0 ] || fail "--version ended with status $RC"
grep -Eqx 'ardivo [0-9]+\.[0-9]+\.[0-9]+' "$E2E_TMP/out" || fail "--version printed: $(cat "$E2E_TMP/out")"

# Nothing written is an error, as for the core utilities: a full disk, a closed standard output.
for option in --help --version; do
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$option" >/dev/full 2>"$E2E_TMP/err" || rc=$?
    [ "$rc" = 1 ] || fail "$option >/dev/full ended with status $rc, not 1"
    grep -q '^ardivo: erro de escrita: ' "$E2E_TMP/err" || fail "$option >/dev/full said: $(cat "$E2E_TMP/err")"
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$option" >&- 2>"$E2E_TMP/err" || rc=$?
    [ "$rc" = 1 ] || fail "$option >&- ended with status $rc, not 1"
    grep -q '^ardivo: erro de escrita: ' "$E2E_TMP/err" || fail "$option >&- said: $(cat "$E2E_TMP/err")"
done

for refused in "--abrir a.txt" "a.txt b.txt"; do
    # shellcheck disable=SC2086 # two words on purpose
    run_headless $refused
    [ "$RC" = 2 ] || fail "'$refused' ended with status $RC, not 2"
    [ ! -s "$E2E_TMP/out" ] || fail "'$refused' wrote to standard output"
    grep -q "^ardivo: " "$E2E_TMP/err" && grep -q "ardivo --help" "$E2E_TMP/err" ||
        fail "'$refused' explained: $(cat "$E2E_TMP/err")"
done

# Qt's own options reach Qt with one dash or two: a platform that does not exist makes Qt itself
# refuse to start, where the program's own parser would call the option unknown.
for dashes in - --; do
    rc=0
    # Qt aborts: no core file for that.
    (
        ulimit -c 0
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0:handle_abort=0 \
            "$app" "${dashes}platform" nenhuma
    ) >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
    ! grep -q 'opção desconhecida' "$E2E_TMP/err" || fail "${dashes}platform was refused as unknown"
    grep -q '"nenhuma"' "$E2E_TMP/err" || fail "${dashes}platform did not reach Qt: $(cat "$E2E_TMP/err")"
    [ "$rc" != 0 ] || fail "${dashes}platform nenhuma started"
done

# The command line alone, without the windows' program beside it or installed: it says so and ends.
mkdir "$E2E_TMP/alone"
cp "$app" "$E2E_TMP/alone/ardivo"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY "$E2E_TMP/alone/ardivo" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
[ "$rc" = 127 ] || fail "without the windows' program, ardivo ended with status $rc, not 127"
grep -q "^ardivo: não foi possível abrir a janela (.*ardivo-janela): arquivo ou pasta inexistente" "$E2E_TMP/err" ||
    fail "without the windows' program, ardivo said: $(cat "$E2E_TMP/err")"
"$E2E_TMP/alone/ardivo" --version >/dev/null || fail "the command line alone does not answer --version"

# A missing file: the main window comes up, then the error box over it, titled like it.
start_display
start_app "$app" "$E2E_TMP/falta.txt"
# The box takes the focus as soon as it shows, so the main window may never have it.
two_shown() { [ "$(xdotool search --onlyvisible --name '^Ardivo$' 2>/dev/null | wc -l)" = 2 ]; }
wait_until 15 "the main window and an error box, both titled Ardivo" two_shown
# The main window is the larger of the two.
area() { xwininfo -id "$1" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w * h}'; }
read -r main box < <(for id in $(xdotool search --onlyvisible --name '^Ardivo$'); do echo "$(area "$id") $id"; done |
    sort -rn | awk '{printf "%s ", $2} END {print ""}')
wait_window_ready "$box"
xdotool key --clearmodifiers Return
wait_unmapped "$box"
# A search that meets the box's window as the server destroys it fails with BadWindow: ask again.
only_main_shown() { [ "$(xdotool search --onlyvisible --name '^Ardivo$' 2>/dev/null)" = "$main" ]; }
wait_until 15 "the error box to close, leaving the main window" only_main_shown
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after the error box"
wmctrl -i -c "$main"
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC"

echo "command line: all checks passed"
