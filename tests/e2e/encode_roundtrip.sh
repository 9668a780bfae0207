#!/usr/bin/env bash
# Encoding as a user does it: type a text, encode it with a password in the encoder dialog, save
# it, open the saved file, decode it with the same password and save it again. The first file must
# hold exactly the encoded bytes, the second exactly the typed text.
# Usage: encode_roundtrip.sh <ardivo> <scaled_size helper>
source "$(dirname "$0")/lib.sh"
app=$1
scaled_size=$2

# The encoded bytes worked out here, not by the program's own code: each byte b becomes (b + N) % 256.
shift_bytes() {
    python3 -c 'import sys; n = int(sys.argv[1]); sys.stdout.buffer.write(bytes((b + n) % 256 for b in sys.stdin.buffer.read()))' "$1"
}

# Runs main window command $1 (design centres, client area 532 x 396) and prints the id of the window
# it brings forward: any window but the main one and those in $2.
main_command() {
    local y
    case $1 in
    Abrir) y=118 ;;
    Salvar) y=158 ;;
    Codificar) y=197 ;;
    Decodificar) y=237 ;;
    esac
    click_for_window "$main ${2:-}" "$main" 468 "$y" 532 396
}

# The dialog's action button: panel (19,18) plus button (67,142), 75 x 25; client area 246 x 235.
click_dialog_button() { click_design "$dialog" $((19 + 67 + 37)) $((18 + 142 + 12)) 246 235; }

# Runs the open or save file dialog that command $1 shows, answering with file $2. The program
# reads its next input only once it has read or written the file.
file_command() {
    local box
    box=$(main_command "$1" "$dialog")
    answer_file_dialog "$box" "$2"
}

start_display
files="$E2E_TMP/files"
mkdir -p "$files"

start_app "$app"
main=$(wait_window Ardivo)

# Two typed lines in a new document: accented letters become UTF-8 bytes, Enter a CR LF.
printf 'Ol\303\241 mundo\r\nsegunda linha a\303\247\303\243o 123' >"$files/typed"
click_design "$main" 200 200 532 396
xdotool type 'Olá mundo'
xdotool key Return
xdotool type 'segunda linha ação 123'

# "Codificar" shows the dialog: borderless, above the others, centred, at its scaled size, with the
# focus in its password field.
dialog=""
dialog=$(main_command Codificar)
window_geometry "$dialog"
read -r want_w want_h < <("$scaled_size" dialog)
[ "$WIN_W" = "$want_w" ] && [ "$WIN_H" = "$want_h" ] || fail "dialog ${WIN_W}x$WIN_H, expected ${want_w}x$want_h"
xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the dialog does not stay on top"
xprop -id "$dialog" _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0' || fail "the dialog has a frame: $(xprop -id "$dialog" _NET_FRAME_EXTENTS)"
read -r screen_w screen_h < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
centre_x=$((WIN_X + WIN_W / 2 - screen_w / 2))
centre_y=$((WIN_Y + WIN_H / 2 - screen_h / 2))
[ "${centre_x#-}" -le 1 ] && [ "${centre_y#-}" -le 1 ] || fail "the dialog is off centre by $centre_x,$centre_y"

# A letter in the password shows the numeric-password message; Enter closes it.
xdotool type 'x'
click_dialog_button
box=$(wait_other_active "$main" "$dialog")
xdotool key Return
wait_unmapped "$box"

# The password 77, then "Codificar"; then "Salvar" writes the encoded bytes.
click_design "$dialog" $((19 + 68 + 60)) $((18 + 113 + 9)) 246 235
xdotool key BackSpace
xdotool type '77'
click_dialog_button
file_command Salvar "$files/encoded.txt"
shift_bytes 77 <"$files/typed" >"$files/expected"
wait_file_size "$files/encoded.txt" "$(stat -c %s "$files/expected")"
same_bytes "$files/expected" "$files/encoded.txt" "the saved file does not hold the encoded text"

# Open the encoded file, switch the same dialog to decode mode, decode with 77 and save again.
file_command Abrir "$files/encoded.txt"
[ "$(main_command Decodificar)" = "$dialog" ] || fail "Decodificar did not show the same dialog"
xdotool type '77'
click_dialog_button
file_command Salvar "$files/decoded.txt"
wait_file_size "$files/decoded.txt" "$(stat -c %s "$files/typed")"
same_bytes "$files/typed" "$files/decoded.txt" "decoding did not give the typed text back"

# Esc only hides the dialog; "Codificar" shows the same window again.
click_design "$dialog" $((19 + 68 + 60)) $((18 + 113 + 9)) 246 235
xdotool key Escape
wait_unmapped "$dialog"
again=$(main_command Codificar)
[ "$again" = "$dialog" ] || fail "window $again ($(xdotool getwindowname "$again")) is active, not the dialog $dialog"

# Closing the main window still ends the program normally.
wmctrl -i -c "$main"
wait_app
[ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC, expected 0"

echo "encode round trip: all checks passed"
