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

# True when the program is asleep and has used no processor time since the last call: it has
# handled its input and painted.
app_idle() {
    local line fields cpu last=${APP_LAST_CPU:-}
    read -r line <"/proc/$APP_PID/stat" || return 1
    read -r -a fields <<<"${line##*) }" # the fields after the command name, which may hold spaces
    cpu=$((fields[11] + fields[12]))    # user and system time
    APP_LAST_CPU=$cpu
    [ "${fields[0]}" = S ] && [ "$cpu" = "$last" ]
}

# True when two pictures of window $1 in a row agree (the repaint has reached the screen).
picture_settled() {
    import -window "$1" "$E2E_TMP/now.ppm"
    cmp -s "$E2E_TMP/now.ppm" "$E2E_TMP/last.ppm" && return 0
    mv "$E2E_TMP/now.ppm" "$E2E_TMP/last.ppm"
    return 1
}

# Shoots a window with the title bar the window manager gave it.
shoot() { # wid name
    local frame
    frame=$(xwininfo -tree -id "$1" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$frame" ] && [ "$frame" != "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" ] ||
        frame=$1
    APP_LAST_CPU=
    wait_until 15 "the program to go idle" app_idle
    rm -f "$E2E_TMP/last.ppm"
    wait_until 15 "the picture of $2 to settle" picture_settled "$frame"
    # A palette keeps the committed pictures small; flat window colours lose nothing by it.
    convert "$E2E_TMP/last.ppm" -strip +dither -colors 256 "PNG8:$out/$2"
    echo "$out/$2: $(identify -format '%wx%h' "$out/$2"), $(stat -c %s "$out/$2") bytes"
}

mkdir -p "$out"
start_display
start_app "$program"
main=$(wait_window Ardivo)
# Some text in the editor (at 10,50, 395x335 in the 532x396 design) makes the picture say what the program is for.
click_design "$main" 200 200 532 396
xdotool type "Querido diário,"
xdotool key Return Return
xdotool type "hoje aprendi a guardar meus segredos com o Ardivo: escrevo o texto, clico em Codificar, digito a senha e salvo o arquivo."
shoot "$main" principal.png

# The "Codificar" command panel: 414,177, 109x41.
click_design "$main" 468 197 532 396
encoder=$(wait_other_active "$main")
click_design "$encoder" 128 122 246 235 # its password field
xdotool type "1234"
shoot "$encoder" codificador.png
click_design "$encoder" 123 213 246 235 # "Fechar"
wait_unmapped "$encoder"

# The banner's "Baixado em" caption: 1,1, 118x39.
click_design "$main" 60 20 532 396
credits=$(wait_window "Créditos")
shoot "$credits" creditos.png
