#!/usr/bin/env bash
# The editor's text through the real windows: a UTF-8 file shows and takes its accents as UTF-8, a
# Windows-1252 file stays Windows-1252, and deleting between a lone CR and a lone LF saves a file
# that reopens as it was shown.
# Usage: editor_text.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

# Runs Abrir or Salvar (design centres, client area 532 x 396), answering its file dialog with $2.
file_command() {
    case $1 in
    Abrir) click_design "$main" 468 118 532 396 ;;
    Salvar) click_design "$main" 468 158 532 396 ;;
    esac
    local box
    box=$(wait_other_active "$main")
    answer_file_dialog "$box" "$2"
    # Keys typed next must reach the editor, not the dialog on its way out.
    wait_until 15 "the main window to get the focus back" window_active "$main"
    [ "$1" = Salvar ] && wait_until 15 "$2 to be written" test -e "$2"
    return 0
}

# Fails unless file $1 holds exactly the bytes printf makes of $2.
holds() {
    printf "$2" >"$E2E_TMP/expected"
    same_bytes "$E2E_TMP/expected" "$1" "$3"
}

# A shot of the editor's text area in $1.png, once the text is painted. A small window in the
# screen's corner takes the focus meanwhile, so that the editor draws no caret, and the shot counts
# once three in a row agree; with $2, also only once it differs from shot $2.png (the text shown
# before a new one was opened).
shoot_editor() {
    xmessage -geometry +0+0 -buttons '' ' ' 2>/dev/null &
    local away=$!
    wait_other_active "$main" >/dev/null
    take_settled_shot "$@"
    stop_pid "$away"
    wait_until 15 "the main window to get the focus back" window_active "$main"
}

take_settled_shot() {
    window_geometry "$main"
    local x=$((WIN_X + 10 * WIN_W / 532)) y=$((WIN_Y + 50 * WIN_H / 396))
    local w=$((395 * WIN_W / 532)) h=$((335 * WIN_H / 396))
    local deadline=$((${EPOCHREALTIME/./} + 15000000))
    local agreeing=0
    import -window root -crop "${w}x$h+$x+$y" +repage "$1.png"
    while :; do
        sleep 0.15
        import -window root -crop "${w}x$h+$x+$y" +repage "$1.next.png"
        if same_picture "$1.png" "$1.next.png" && { [ -z "${2:-}" ] || ! same_picture "$1.png" "$2.png"; }; then
            agreeing=$((agreeing + 1))
            [ "$agreeing" -ge 2 ] && rm "$1.next.png" && return 0
        else
            agreeing=0
            mv "$1.next.png" "$1.png"
        fi
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || fail "the editor did not settle on a new text for shot $1"
    done
}

# True when pictures $1 and $2 are equal pixel for pixel.
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }

start_display
files="$E2E_TMP/files"
mkdir -p "$files"
shots=${E2E_SHOTS:-$E2E_TMP/shots}
mkdir -p "$shots"
start_app "$app"
main=$(wait_window Ardivo)

# The UTF-8 file shows "ação" exactly as the Windows-1252 file with the same letters does.
printf 'a\303\247\303\243o, cora\303\247\303\243o, voc\303\252\r\n' >"$files/utf8.txt"
printf 'a\347\343o, cora\347\343o, voc\352\r\n' >"$files/ansi.txt"
printf 'a\303\203\302\247\303\203\302\243o, cora\303\203\302\247\303\203\302\243o, voc\303\203\302\252\r\n' \
    >"$files/mojibake.txt" # what the UTF-8 file looked like when shown one byte per character
printf 'outro texto\r\n' >"$files/other.txt" # opened in between, so that each shot waits for its text
shoot_editor "$shots/empty"
file_command Abrir "$files/utf8.txt"
shoot_editor "$shots/utf8" "$shots/empty"
file_command Abrir "$files/other.txt"
shoot_editor "$shots/other" "$shots/utf8"
file_command Abrir "$files/ansi.txt"
shoot_editor "$shots/ansi" "$shots/other"
file_command Abrir "$files/other.txt"
shoot_editor "$shots/other" "$shots/ansi"
file_command Abrir "$files/mojibake.txt"
shoot_editor "$shots/mojibake" "$shots/other"
same_picture "$shots/utf8.png" "$shots/ansi.png" ||
    fail "the UTF-8 file does not show as 'ação, coração, você' (see $shots)"
same_picture "$shots/utf8.png" "$shots/mojibake.png" && fail "the screenshots cannot tell the UTF-8 text from its mojibake"

# Typing "ção" at the end of the UTF-8 file adds its UTF-8 bytes.
file_command Abrir "$files/utf8.txt"
xdotool key ctrl+End
xdotool type 'ção'
file_command Salvar "$files/utf8-typed.txt"
holds "$files/utf8-typed.txt" 'a\303\247\303\243o, cora\303\247\303\243o, voc\303\252\r\n\303\247\303\243o' \
    "typing in the UTF-8 file did not add c3 a7 c3 a3 6f"

# Typing "ç" at the end of the Windows-1252 file adds e7.
file_command Abrir "$files/ansi.txt"
xdotool key ctrl+End
xdotool type 'ç'
file_command Salvar "$files/ansi-typed.txt"
holds "$files/ansi-typed.txt" 'a\347\343o, cora\347\343o, voc\352\r\n\347' "typing in the Windows-1252 file did not add e7"

# a CR X LF b: deleting X saves a CR LF b, which reopens as the two lines shown, and saves again
# to the same bytes.
printf 'a\rX\nb' >"$files/seam.txt"
file_command Abrir "$files/seam.txt"
xdotool key ctrl+Home Down End BackSpace
shoot_editor "$shots/deleted" "$shots/other"
file_command Salvar "$files/seam-1.txt"
holds "$files/seam-1.txt" 'a\r\nb' "deleting X did not leave a CR LF b"
file_command Abrir "$files/other.txt"
shoot_editor "$shots/other" "$shots/deleted"
file_command Abrir "$files/seam-1.txt"
shoot_editor "$shots/reopened" "$shots/other"
file_command Salvar "$files/seam-2.txt"
cmp -s "$files/seam-1.txt" "$files/seam-2.txt" || fail "saving the reopened file changed its bytes"
same_picture "$shots/deleted.png" "$shots/reopened.png" ||
    fail "the reopened file shows other lines than the editor did (see $shots)"

wmctrl -i -c "$main"
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC, expected 0"
echo "editor text: all checks passed"
