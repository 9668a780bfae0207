#!/usr/bin/env bash
# Opens big files through the open dialog of the real window, in Ardivo and in Mousepad, alternating,
# and in Ardivo then encodes each through the encoder dialog,
# on a private Xvfb display with openbox, and prints per program and size the medians of:
#   the longest time a _NET_WM_PING waited for its answer (the window not answering),
#   the time from accepting the dialog until the first screen of text shows,
#   the time until the work ends (the process falls idle: the whole text is in and can be edited),
#   the peak resident memory of the process.
# In Ardivo, a chain of commands follows each encode, each watched the same way: Salvar to a new file,
# undo of the encode, Abrir of that saved file over the text, an undo of that cancelled with Esc once
# its progress window shows, the undo again, and an Abrir over the text cancelled with Esc while its
# parts go in; the peak resident memory after the last is the whole chain's.
# bench/noblock_probe does the watching; see it for how each is taken.
# Usage: bench/run_noblock.sh [FOLDER [RUNS [SIZES...]]]
#   FOLDER keeps the files and the raw results (build/noblock by default), RUNS per program and size
#   (3), SIZES in MiB (8 32 60). Installs Mousepad when it is missing (apt-get, as root).
#   NOBLOCK_NO_BUILD=1 skips the build; ARDIVO and NOBLOCK_PROBE name other binaries; ARDIVO_BEFORE names
#   an older Ardivo, measured in the same run as a third program ("before").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build/noblock}")
runs=${2:-3}
shift 2 || shift $# || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8 32 60)
mkdir -p "$out"

if ! command -v mousepad >/dev/null; then
    echo "== installing mousepad, the baseline"
    if [ "$(id -u)" = 0 ]; then apt-get install -y mousepad >/dev/null; else sudo apt-get install -y mousepad >/dev/null; fi
fi

if [ -z "${NOBLOCK_NO_BUILD:-}" ]; then
    cmake --preset default -DARDIVO_BENCH_COMPILE_ONLY=OFF >/dev/null
    cmake --build --preset default --target ardivo noblock_probe -j2
fi
ardivo=${ARDIVO:-$root/build/default/app/ardivo}
probe=${NOBLOCK_PROBE:-$root/build/default/bench/noblock_probe}

# shellcheck source=../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
start_display
# Mousepad keeps its settings here, fresh for each run; it needs a session bus.
export XDG_CONFIG_HOME=$E2E_TMP/config XDG_DATA_HOME=$E2E_TMP/data XDG_CACHE_HOME=$E2E_TMP/cache
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 >"$E2E_TMP/bus"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$E2E_TMP/bus")
    E2E_PIDS+=("$(sed -n 2p "$E2E_TMP/bus")")
fi

# Ordinary lines: Portuguese words in UTF-8, 60 to 80 bytes, LF breaks.
for mib in "${sizes[@]}"; do
    [ -s "$out/lines-$mib.txt" ] || python3 - "$out/lines-$mib.txt" "$mib" <<'PY'
import random, sys
words = ("de que não para uma com mais texto a o você também informação já senha arquivo está é "
         "página codificar coração os em linha").split()
size = int(sys.argv[2]) << 20
rng = random.Random(7)
parts, total = [], 0
while total < size:
    line, n = [], 0
    goal = rng.randint(60, 80)
    while n < goal:
        w = rng.choice(words)
        line.append(w)
        n += len(w.encode()) + 1
    text = (" ".join(line) + "\n").encode()
    parts.append(text)
    total += len(text)
data = b"".join(parts)[:size]
data = data[: len(data.decode("utf-8", "ignore").encode())]  # never a cut character
open(sys.argv[1], "wb").write(data)
PY
done

title_of() { [ "$1" = mousepad ] && echo 'Untitled 1 - Mousepad' || echo Ardivo; }
programs=(ardivo mousepad)
[ -z "${ARDIVO_BEFORE:-}" ] || programs=(before ardivo mousepad)

# One open: starts the program, opens the file through its dialog with the probe watching, ends it.
measure() {
    local program=$1 file=$2 result=$3 main dialog
    if [ "$program" = ardivo ]; then
        start_app "$ardivo"
    elif [ "$program" = before ]; then
        start_app "$ARDIVO_BEFORE"
    else
        start_app mousepad --disable-server
    fi
    main=$(wait_window "$(title_of "$program")")
    # The same place and size for both: the text's first lines stay clear of the dialog.
    xdotool windowmove --sync "$main" 0 0
    xdotool windowsize --sync "$main" 800 600
    xdotool key --clearmodifiers ctrl+o
    dialog=$(wait_other_active "$main")
    if [ "$program" != mousepad ]; then
        xdotool key --clearmodifiers alt+n ctrl+a
    else
        xdotool key --clearmodifiers ctrl+l
    fi
    xdotool type --delay 10 "$file"
    xdotool windowmove --sync "$dialog" 700 500
    # The text's first lines, below Ardivo's banner (its window keeps the design's size) and Mousepad's
    # menu and warning bars, and above the progress window Ardivo centres over its own.
    local y=66
    [ "$program" != mousepad ] || y=100
    rm -f "$E2E_TMP/ready" "$E2E_TMP/go"
    "$probe" "$main" "$APP_PID" 20 "$y" 200 40 "$E2E_TMP/ready" "$E2E_TMP/go" >"$result" &
    local watcher=$!
    wait_until 10 "the probe to start" test -e "$E2E_TMP/ready"
    # Moving the dialog may take the focus from it (Mousepad's then missed the Return).
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    touch "$E2E_TMP/go"
    xdotool key --clearmodifiers Return
    wait "$watcher" || echo "note: $program, $file: the probe saw no text or no open" >&2
    if [ "$program" != mousepad ]; then
        # Then the whole text encoded through the encoder dialog: password 7, its button pressed by
        # Enter once it has the focus.
        xdotool key --clearmodifiers alt+c
        wait_other_active "$main" >/dev/null
        xdotool type --delay 10 7
        xdotool key --clearmodifiers Tab
        rm -f "$E2E_TMP/ready" "$E2E_TMP/go"
        "$probe" "$main" "$APP_PID" 20 "$y" 200 40 "$E2E_TMP/ready" "$E2E_TMP/go" >"${result%.json}-encode.json" &
        watcher=$!
        wait_until 10 "the probe to start" test -e "$E2E_TMP/ready"
        touch "$E2E_TMP/go"
        xdotool key --clearmodifiers Return
        wait "$watcher" || echo "note: $program, $file: the probe saw no encode" >&2
        chain "$main" "$y" "$result"
    fi
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
}

# Runs a command with the probe watching the main window: watched MAIN Y RESULT CMD...
watched() {
    local main=$1 y=$2 result=$3 watcher
    shift 3
    rm -f "$E2E_TMP/ready" "$E2E_TMP/go"
    "$probe" "$main" "$APP_PID" 20 "$y" 200 40 "$E2E_TMP/ready" "$E2E_TMP/go" >"$result" &
    watcher=$!
    wait_until 10 "the probe to start" test -e "$E2E_TMP/ready"
    touch "$E2E_TMP/go"
    "$@"
    wait "$watcher" || echo "note: $result: the probe saw no work" >&2
}

# Types a file's name into the file dialog that is active: Alt+N, the whole name.
name_in_dialog() {
    xdotool key --clearmodifiers alt+n ctrl+a
    xdotool type --delay 10 "$1"
}

# The chain after an encode, with the encoder dialog still shown: chain MAIN Y RESULT
chain() {
    local main=$1 y=$2 result=$3 saved
    saved=$E2E_TMP/saved-$RANDOM$RANDOM.txt
    xdotool key --clearmodifiers Escape
    wait_until 15 "the main window to get the focus back" window_active "$main"
    xdotool key --clearmodifiers ctrl+s
    wait_other_active "$main" >/dev/null
    name_in_dialog "$saved"
    watched "$main" "$y" "${result%.json}-save.json" xdotool key --clearmodifiers Return
    wait_until 60 "the saved file" test -s "$saved"
    wait_until 15 "the main window to get the focus back" window_active "$main"
    watched "$main" "$y" "${result%.json}-undo.json" xdotool key --clearmodifiers ctrl+z
    xdotool key --clearmodifiers ctrl+o
    wait_other_active "$main" >/dev/null
    name_in_dialog "$saved"
    watched "$main" "$y" "${result%.json}-reopen.json" xdotool key --clearmodifiers Return
    wait_until 15 "the main window to get the focus back" window_active "$main"
    # An undo of that open, cancelled with Esc once its progress window shows (the build before never
    # made that window active: there Esc does nothing and the undo runs to its end), then undone again.
    cancel_soon() {
        xdotool key --clearmodifiers ctrl+z
        sleep 1.5 # the bench's own pace: the progress window shows after half a second
        xdotool key --clearmodifiers Escape
    }
    watched "$main" "$y" "${result%.json}-cancel.json" cancel_soon
    wait_until 15 "the main window to get the focus back" window_active "$main"
    watched "$main" "$y" "${result%.json}-again.json" xdotool key --clearmodifiers ctrl+z
    # An Abrir of the saved file over the text, cancelled with Esc while its parts go in: the text
    # before comes back.
    wait_until 15 "the main window to get the focus back" window_active "$main"
    xdotool key --clearmodifiers ctrl+o
    wait_other_active "$main" >/dev/null
    name_in_dialog "$saved"
    open_cancelled() {
        xdotool key --clearmodifiers Return
        sleep 1.5
        xdotool key --clearmodifiers Escape
    }
    watched "$main" "$y" "${result%.json}-opencancel.json" open_cancelled
    rm -f "$saved"
}

echo "== load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for mib in "${sizes[@]}"; do
    for ((run = 1; run <= runs; run++)); do
        for program in "${programs[@]}"; do
            measure "$program" "$out/lines-$mib.txt" "$out/$program-$mib-$run.json"
            echo "$program $mib MiB run $run: $(cat "$out/$program-$mib-$run.json")"
            if [ "$program" != mousepad ]; then
                for phase in encode save undo reopen cancel again opencancel; do
                    echo "$program $mib MiB run $run, $phase: $(cat "$out/$program-$mib-$run-$phase.json" 2>/dev/null)"
                done
            fi
        done
    done
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "$runs" "${programs[*]}" "${sizes[@]}" <<'PY'
import json, os, statistics, sys
out, runs, programs, sizes = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4:]
def med(program, mib, key, phase=""):
    values = []
    for run in range(1, runs + 1):
        path = os.path.join(out, f"{program}-{mib}-{run}{phase}.json")
        try:
            values.append(json.load(open(path))[key])
        except (OSError, ValueError, KeyError):
            pass
    values = [v for v in values if v >= 0]
    return statistics.median(values) if values else float("nan")
before = "before" in programs
print("| MiB | Measure |" + (" Ardivo before |" if before else "") + " Ardivo | Mousepad | Ratio |")
print("|---|---|" + ("---|" if before else "") + "---|---|---|")
for mib in sizes:
    for key, name, scale, unit in (("longest_unanswered_ms", "longest unanswered ping", 1, "ms"),
                                   ("first_screen_ms", "first screen", 1, "ms"),
                                   ("done_ms", "work done (editable)", 1, "ms"),
                                   ("peak_rss_bytes", "peak RSS", 1 / 2**20, "MiB")):
        a, m = med("ardivo", mib, key) * scale, med("mousepad", mib, key) * scale
        b = f" {med('before', mib, key) * scale:.0f} {unit} |" if before else ""
        print(f"| {mib} | {name} |{b} {a:.0f} {unit} | {m:.0f} {unit} | {a / m if m else float('nan'):.2f}x |")
    # The commands that follow each open, in Ardivo only.
    for phase in ("encode", "save", "undo", "reopen", "cancel", "again", "opencancel"):
        keys = [("longest_unanswered_ms", "longest unanswered ping", 1, "ms"), ("done_ms", "work done", 1, "ms")]
        if phase in ("encode", "opencancel"):
            keys.append(("peak_rss_bytes", "peak RSS" if phase == "encode" else "peak RSS of the whole chain",
                         1 / 2**20, "MiB"))
        for key, name, scale, unit in keys:
            a = med("ardivo", mib, key, "-" + phase) * scale
            b = f" {med('before', mib, key, '-' + phase) * scale:.0f} {unit} |" if before else ""
            print(f"| {mib} | {phase}: {name} |{b} {a:.0f} {unit} | | |")
PY
