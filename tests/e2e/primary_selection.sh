#!/usr/bin/env bash
# Another program reading the X primary selection gets the text selected in the editor, every
# break as its own bytes; after typing over the selection, still the text that was selected.
# Usage: primary_selection.sh <ardivo> <selection_reader>
source "$(dirname "$0")/lib.sh"
app=$1
reader=$2

start_display
files="$E2E_TMP/files"
mkdir -p "$files"
# Windows-1252 bytes, so the editor shows one character per byte; the reader gets them as UTF-8.
printf 'um\rdois\r\ntr\352s\n' >"$files/text.txt"
printf 'um\rdois\r\ntr\303\252s\n' >"$files/expected"

start_app "$app" "$files/text.txt"
main=$(wait_window Ardivo)
click_design "$main" 200 300 532 396
xdotool key ctrl+a
selection_is() { "$reader" >"$E2E_TMP/got" 2>/dev/null && cmp -s "$1" "$E2E_TMP/got"; }
wait_until 15 "the primary selection to hold the whole text" selection_is "$files/expected"

# X hands the program the typed key before the reader's request, so the reader asks after the
# letter replaced the selection; the selection's text stays what was selected.
xdotool type x
"$reader" >"$E2E_TMP/got"
same_bytes "$files/expected" "$E2E_TMP/got" "typing over the selection changed the primary selection's text"

# The letter did replace the whole text.
printf 'x' >"$files/typed"
xdotool key ctrl+a
wait_until 15 "the primary selection to hold the typed letter" selection_is "$files/typed"
echo "PASS"
