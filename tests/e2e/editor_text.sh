#!/usr/bin/env bash
# The editor's text through the real windows: a UTF-8 file takes typed accents as UTF-8, a
# Windows-1252 file stays Windows-1252, and deleting between a lone CR and a lone LF saves a file that
# reopens and saves to the same bytes. How these texts show is fvarnel_test's (pictures of the editor).
# Usage: editor_text.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

# Runs Salvar (design centre, client area 532 x 396), answering its file dialog with $1.
save_as() {
    click_design "$main" 468 158 532 396
    local box
    box=$(wait_other_active "$main")
    answer_file_dialog "$box" "$1"
    wait_until 15 "the main window to get the focus back" window_active "$main"
    wait_until 15 "$1 to be written" test -e "$1"
}

# Starts the program on file $1. It opens the file as the window is first shown, before it takes any key:
# after Abrir, keys typed as soon as the window has the focus back could still reach the editor before
# the file's text does.
start_on() {
    start_app "$app" "$1"
    main=$(wait_window Ardivo)
}

# Closes the main window; the program must end with status 0.
close_main() {
    wmctrl -i -c "$main"
    wait_app
    [ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC, expected 0"
}

# Fails unless file $1 holds exactly the bytes printf makes of $2.
holds() {
    printf "$2" >"$E2E_TMP/expected"
    same_bytes "$E2E_TMP/expected" "$1" "$3"
}

start_display
files="$E2E_TMP/files"
mkdir -p "$files"
printf 'a\303\247\303\243o, cora\303\247\303\243o, voc\303\252\r\n' >"$files/utf8.txt"
printf 'a\347\343o, cora\347\343o, voc\352\r\n' >"$files/ansi.txt"

# Typing "ção" at the end of the UTF-8 file adds its UTF-8 bytes.
start_on "$files/utf8.txt"
xdotool key ctrl+End
xdotool type 'ção'
save_as "$files/utf8-typed.txt"
holds "$files/utf8-typed.txt" 'a\303\247\303\243o, cora\303\247\303\243o, voc\303\252\r\n\303\247\303\243o' \
    "typing in the UTF-8 file did not add c3 a7 c3 a3 6f"
close_main

# Typing "ç" at the end of the Windows-1252 file adds e7.
start_on "$files/ansi.txt"
xdotool key ctrl+End
xdotool type 'ç'
save_as "$files/ansi-typed.txt"
holds "$files/ansi-typed.txt" 'a\347\343o, cora\347\343o, voc\352\r\n\347' "typing in the Windows-1252 file did not add e7"
close_main

# a CR X LF b: deleting X saves a CR LF b, which reopens and saves again to the same bytes.
printf 'a\rX\nb' >"$files/seam.txt"
start_on "$files/seam.txt"
xdotool key ctrl+Home Down End BackSpace
save_as "$files/seam-1.txt"
holds "$files/seam-1.txt" 'a\r\nb' "deleting X did not leave a CR LF b"
close_main
start_on "$files/seam-1.txt"
save_as "$files/seam-2.txt"
cmp -s "$files/seam-1.txt" "$files/seam-2.txt" || fail "saving the reopened file changed its bytes"
close_main
echo "editor text: all checks passed"
