#!/usr/bin/env bash
# The commands from the keyboard alone, through the real X server and window manager: Alt with each
# red initial, Ctrl+O, Ctrl+S and F1, from the editor and from the encoder dialog; the dialog is the
# main window's transient, frameless, above it and centred on the screen; each box and file dialog
# is the transient of the window it was raised in.
# Usage: keys.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

start_display
printf 'abc' >"$E2E_TMP/in.txt"
start_app "$app"
main=$(wait_window Ardivo)

# Whose transient window $1 is, and whether it stays above every other program.
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*# //p'; }
above() { [[ $(xprop -id "$1" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]]; }
hex() { printf '0x%x' "$1"; }

# Ctrl+O opens a file. The dialog is the main window's own, and not above other programs.
box=$(press_for_window "$main" ctrl+o)
[ "$(transient_for "$box")" = "$(hex "$main")" ] || fail "the open dialog is transient for $(transient_for "$box")"
! above "$box" || fail "the open dialog stays above other programs"
answer_file_dialog "$box" "$E2E_TMP/in.txt"
wait_until 15 "the main window to get the focus back" window_active "$main"

# Alt+C shows the dialog: the main window's transient, frameless, kept above, centred on the screen.
dialog=$(press_for_window "$main" alt+c)
[[ $(xprop -id "$dialog" WM_TRANSIENT_FOR) == *"# $(printf '0x%x' "$main")" ]] ||
    fail "the dialog is not the main window's transient: $(xprop -id "$dialog" WM_TRANSIENT_FOR)"
[[ $(xprop -id "$dialog" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]] || fail "the dialog does not stay on top"
[[ $(xprop -id "$dialog" _NET_FRAME_EXTENTS) == *"= 0, 0, 0, 0" ]] ||
    fail "the dialog has a frame: $(xprop -id "$dialog" _NET_FRAME_EXTENTS)"
window_geometry "$dialog"
read -r sw sh < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
dx=$((WIN_X + WIN_W / 2 - sw / 2)) dy=$((WIN_Y + WIN_H / 2 - sh / 2))
((dx * dx <= 1 && dy * dy <= 1)) || fail "the dialog's centre is ${dx},${dy} pixels from the screen's"
[ -n "${KEYS_SHOT:-}" ] && import -window root "$KEYS_SHOT"

# An empty password: the error box belongs to the dialog, and stays above with it. Enter closes it,
# and the focus is back on the button.
xdotool key --clearmodifiers Tab Return
box=$(wait_other_active "$main" "$dialog")
[ "$(transient_for "$box")" = "$(hex "$dialog")" ] || fail "the error box is transient for $(transient_for "$box")"
above "$box" || fail "the error box from the dialog does not stay above with it"
xdotool key --clearmodifiers Return
wait_unmapped "$box"
wait_until 15 "the dialog to get the focus back" window_active "$dialog"
xdotool key --clearmodifiers shift+Tab

# Encode with 1, from the keyboard: the password, Tab to the button, Enter. Then Ctrl+S from the
# dialog, whose save dialog belongs to the dialog the keys were pressed in.
xdotool type --delay 20 1
xdotool key --clearmodifiers Tab Return
xdotool key --clearmodifiers ctrl+s
box=$(wait_other_active "$main" "$dialog")
[ "$(transient_for "$box")" = "$(hex "$dialog")" ] || fail "the save dialog is transient for $(transient_for "$box")"
answer_file_dialog "$box" "$E2E_TMP/encoded.txt"
wait_until 15 "the encoded file to be written" test -e "$E2E_TMP/encoded.txt" # saved whole, then renamed
printf 'bcd' >"$E2E_TMP/want"
same_bytes "$E2E_TMP/want" "$E2E_TMP/encoded.txt" "Ctrl+S from the dialog after encoding with 1"

# Alt+D switches the dialog to decode; Alt+S saves the decoded text; Alt+N clears it, and Alt+S
# saves the empty text.
wait_until 15 "the dialog to get the focus back" window_active "$dialog"
xdotool key --clearmodifiers alt+d
xdotool type --delay 20 1
xdotool key --clearmodifiers Tab Return Escape
wait_unmapped "$dialog"
wait_until 15 "the main window to get the focus back" window_active "$main"
box=$(press_for_window "$main" alt+s)
answer_file_dialog "$box" "$E2E_TMP/decoded.txt"
wait_until 15 "the decoded file to be written" test -e "$E2E_TMP/decoded.txt"
same_bytes "$E2E_TMP/in.txt" "$E2E_TMP/decoded.txt" "Alt+S after decoding with 1"
wait_until 15 "the main window to get the focus back" window_active "$main"
xdotool key --clearmodifiers alt+n alt+s
box=$(wait_other_active "$main")
answer_file_dialog "$box" "$E2E_TMP/empty.txt"
wait_file_size "$E2E_TMP/empty.txt" 0

# F1 shows the credits window.
wait_until 15 "the main window to get the focus back" window_active "$main"
xdotool key --clearmodifiers F1
wait_window "Créditos" >/dev/null

# Alt+F4 closes the main window: status 0. (Quit has no key.)
wmctrl -i -a "$main"
wait_until 15 "the main window to get the focus back" window_active "$main"
xdotool key --clearmodifiers alt+F4
wait_app
[ "$APP_RC" = 0 ] || fail "Alt+F4 ended the program with status $APP_RC, not 0"

echo "keys: all checks passed"
