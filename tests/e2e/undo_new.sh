#!/usr/bin/env bash
# A mistaken click on Novo loses nothing: Ctrl+Z brings the typed text back, and Salvar writes it.
# Usage: undo_new.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

start_display
files="$E2E_TMP/files"
mkdir -p "$files"
printf 'texto digitado\r\nsegunda linha' >"$files/expected"

start_app "$app"
main=$(wait_window Ardivo)
click_design "$main" 200 300 532 396 # into the editor
xdotool type --delay 20 'texto digitado'
xdotool key Return
xdotool type --delay 20 'segunda linha'
click_design "$main" 468 79 532 396 # Novo
click_design "$main" 200 300 532 396
xdotool key ctrl+z

click_design "$main" 468 158 532 396 # Salvar
box=$(wait_other_active "$main")
answer_file_dialog "$box" "$files/saved.txt"
wait_until 15 "the file to be written" test -e "$files/saved.txt"
same_bytes "$files/expected" "$files/saved.txt" "Ctrl+Z after Novo did not bring the typed text back"
echo "PASS"
