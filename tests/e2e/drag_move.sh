#!/usr/bin/env bash
# Dragging a selection within the editor moves exactly its bytes. A line and its LF, dragged with
# the mouse from the third line to the start of the text, past a lone CR and a CR LF: the saved
# file holds the same bytes in the new order, every break of its kind.
# Usage: drag_move.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1

start_display
files="$E2E_TMP/files"
mkdir -p "$files"
printf 'ab\rcd\r\nef\ngh' >"$files/text.txt"
printf 'ef\nab\rcd\r\ngh' >"$files/expected"

start_app "$app" "$files/text.txt"
main=$(wait_window Ardivo)
# Into the editor, below the text; then "ef" and its LF selected from the keyboard.
click_design "$main" 200 300 532 396
xdotool key ctrl+Home Down Down shift+Down

# Where the selection shows: the bounding box of the highlighted pixels inside the editor (design
# place 10,50 395 x 335 of the 532 x 396 client area).
highlight_box() {
    window_geometry "$main"
    local x0=$((10 * WIN_W / 532)) y0=$((50 * WIN_H / 396)) w=$((395 * WIN_W / 532)) h=$((335 * WIN_H / 396))
    import -window "$main" -crop "${w}x${h}+${x0}+${y0}" +repage "$E2E_TMP/editor.png"
    convert "$E2E_TMP/editor.png" txt:- | awk -v dx="$x0" -v dy="$y0" -F'[,:() ]+' '
        NR > 1 && $3 < 120 && $5 > 150 && $4 > 90 && $4 < 200 {
            x = $1 + dx; y = $2 + dy
            if (n++ == 0 || x < l) l = x; if (n == 1 || x > r) r = x
            if (n == 1 || y < t) t = y; if (n == 1 || y > b) b = y
        }
        END { if (n > 20) print l, t, r, b }'
}
wait_until 15 "the selection to show" test -n "$(highlight_box)"
read -r left top right bottom < <(highlight_box)
line=$((bottom - top + 1))
from_x=$(((left + right) / 2))
from_y=$(((top + bottom) / 2))
to_x=$((left + 1))
to_y=$((from_y - 2 * line))

xdotool mousemove --window "$main" --sync "$from_x" "$from_y" mousedown 1
for step in 1 2 3 4 5 6; do
    xdotool mousemove --window "$main" --sync $((from_x + (to_x - from_x) * step / 6)) \
        $((from_y + (to_y - from_y) * step / 6))
    sleep 0.05 # pointer motion the drag follows, not a wait for a state
done
xdotool mouseup 1

click_design "$main" 468 158 532 396 # Salvar
box=$(wait_other_active "$main")
answer_file_dialog "$box" "$files/moved.txt"
wait_until 15 "the file to be written" test -e "$files/moved.txt" # saved whole, then renamed
same_bytes "$files/expected" "$files/moved.txt" "the dragged line did not move with exactly its bytes"
echo "PASS"
