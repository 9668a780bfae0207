#!/usr/bin/env bash
# The windows on desktops scaled by a fraction, on a real X server: with Xft.dpi at 120 (125 %) and
# 144 (150 %), Qt scales by 1.25 and 1.5, and each window's client area has, in the screen's pixels,
# the size the design's rule gives at that density. At 120 the design's own numbers are known.
# Usage: fractional_scale.sh <ardivo> <scaled_size helper>
# FRACTIONAL_SHOTS=dir keeps a screenshot of each window at each density.
source "$(dirname "$0")/lib.sh"
app=$1
scaled_size=$2

start_display

# Fails unless window $1 ($2) has a client area within one screen pixel of $3 x $4.
check_size() {
    window_geometry "$1"
    local dw=$((WIN_W - $3)) dh=$((WIN_H - $4))
    ((dw * dw <= 1 && dh * dh <= 1)) || fail "$2 at $dpi dpi: client area ${WIN_W}x$WIN_H, expected $3x$4"
}
shot() { [ -z "${FRACTIONAL_SHOTS:-}" ] || import -window root "$FRACTIONAL_SHOTS/$1-$dpi.png"; }

# The design's rule at 120 dots per inch: the main window and the credits are designed there, the
# dialog's 246 x 235 at 96 gives 303 x 289 with its 14 px font's text height of 16.
declare -A known=([120 main]="532 396" [120 dialog]="303 289" [120 credits]="555 317")

for dpi in 120 144; do
    xrdb -merge <<<"Xft.dpi: $dpi"
    start_app "$app"
    main=$(wait_window Ardivo)
    for which in main dialog credits; do
        read -r w h < <("$scaled_size" "$which")
        if [ -n "${known[$dpi $which]:-}" ]; then
            [ "$w $h" = "${known[$dpi $which]}" ] || fail "the tests' rule gives $w x $h for $which at $dpi, not ${known[$dpi $which]}"
        fi
        eval "want_$which=(\$w \$h)"
    done
    check_size "$main" "the main window" "${want_main[@]}"
    shot main

    dialog=$(press_for_window "$main" alt+c)
    check_size "$dialog" "the password dialog" "${want_dialog[@]}"
    shot dialog
    xdotool key --clearmodifiers Escape
    wait_unmapped "$dialog"

    wait_until 15 "the main window to get the focus back" window_active "$main"
    xdotool key --clearmodifiers F1
    credits=$(wait_window "Créditos")
    check_size "$credits" "the credits window" "${want_credits[@]}"
    shot credits

    wmctrl -i -c "$main"
    wait_app
    [ "$APP_RC" = 0 ] || fail "closing the main window ended the program with status $APP_RC"
done

echo "fractional scale: all checks passed"
