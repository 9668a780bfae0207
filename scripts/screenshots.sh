#!/usr/bin/env bash
# Takes screenshots of Ardivo's three windows on a private X server, into packaging/screenshots/: the main window with
# some text, the encoder dialog, and the credits window.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build/default, built beforehand)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
program=$build/app/ardivo
out=$repo/packaging/screenshots
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }

# shellcheck source=../tests/e2e/lib.sh
source "$repo/tests/e2e/lib.sh"

# Prints the id of the program's first visible window that is not one of the given ones, once there is one.
new_window() {
    local wid _
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || { echo "the program ended" >&2; return 1; }
        for wid in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
            [[ " $* " == *" $wid "* ]] || { echo "$wid"; return 0; }
        done
        sleep 0.1
    done
    echo "no new window" >&2
    return 1
}

# Shoots a window with the title bar the window manager gave it.
shoot() { # wid name
    local frame
    frame=$(xwininfo -tree -id "$1" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$frame" ] && [ "$frame" != "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" ] ||
        frame=$1
    sleep 0.5 # let the last click's repaint reach the screen
    import -window "$frame" "$E2E_TMP/$2"
    # A palette keeps the committed pictures small; flat window colours lose nothing by it.
    convert "$E2E_TMP/$2" -strip +dither -colors 256 "PNG8:$out/$2"
    echo "$out/$2: $(identify -format '%wx%h' "$out/$2"), $(stat -c %s "$out/$2") bytes"
}

mkdir -p "$out"
start_display
start_app "$program"
main=$(wait_window Ardivo)
# Some text in the editor (at 10,50, 395x335 in the 532x396 design) makes the picture say what the program is for.
click_design "$main" 200 200 532 396
xdotool type --delay 150 "Querido diário,"
xdotool key Return Return
xdotool type --delay 60 "hoje aprendi a guardar meus segredos com o Ardivo: escrevo o texto, clico em Codificar, digito a senha e salvo o arquivo."
shoot "$main" principal.png

# The "Codificar" command panel: 414,177, 109x41.
click_design "$main" 468 197 532 396
encoder=$(new_window "$main")
click_design "$encoder" 128 122 246 235 # its password field
xdotool type --delay 20 "1234"
shoot "$encoder" codificador.png
click_design "$encoder" 123 213 246 235 # "Fechar"

# The banner's "Baixado em" caption: 1,1, 118x39.
click_design "$main" 60 20 532 396
credits=$(new_window "$main" "$encoder")
shoot "$credits" creditos.png
