# Shared by the end-to-end tests: a private X display with a window manager, the real program,
# and xdotool to drive it. Source it; it cleans up on exit.
#   start_display, start_app CMD...        the display, then the program (APP_PID)
#   wait_window TITLE -> id                a window shown and ready for input
#   wait_other_active ID... -> id          a box or dialog the program has just opened
#   click_for_window "ID..." WIN X Y W H    a click that opens one (clicked again where none came)
#   wait_window_gone TITLE, wait_unmapped ID   a window hidden or closed
#   wait_app                               the program ended (APP_RC)
#   wait_file_size FILE N, file_stamp FILE + wait_file_changed FILE STAMP   a file written
#   wait_until SECONDS WHAT CMD...         any other state
#   same_bytes EXPECTED GOT WHAT           two files hold the same bytes, or both are shown
#   click_design, window_geometry          clicks at design coordinates
#   answer_file_dialog ID PATH             types a file name into an open or save dialog and accepts it
# Never sleep a fixed time: wait for the state the next step needs.
set -euo pipefail

E2E_PIDS=()
E2E_TMP=$(mktemp -d)

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display, and openbox so windows get title bars and close as for a user.
# Tests running side by side start their servers at the same moment, and now and then one of them
# goes away after naming its display: then the display is started again, at most three times.
start_display() {
    local attempt
    for attempt in 1 2 3; do
        try_start_display && return 0
        echo "note: the display did not come up (attempt $attempt): DISPLAY=${DISPLAY:-}," \
            "$(ls /tmp/.X11-unix 2>/dev/null | wc -l) X sockets:" >&2
        cat "$E2E_TMP/xvfb.log" "$E2E_TMP/openbox.log" >&2 2>/dev/null || true
    done
    fail "Xvfb and openbox did not start"
}

# True when the display and its window manager run; otherwise stops what it started.
try_start_display() {
    local fd_file="$E2E_TMP/display" xvfb wm
    rm -f "$fd_file" "$E2E_TMP/openbox.log"
    # -noreset: an X server resets when its last client leaves, and refuses connections meanwhile.
    # xdpyinfo's look below is such a client; under load openbox, connecting just after it, was twice
    # refused three attempts running ("Failed to open the display").
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fd_file" 2>"$E2E_TMP/xvfb.log" &
    xvfb=$!
    E2E_PIDS+=("$xvfb")
    # The display named may be another test's, when ours lost the race for it: ours must still run.
    poll 100 test -s "$fd_file" && export DISPLAY=":$(head -n1 "$fd_file")" &&
        poll 50 xdpyinfo_ok && kill -0 "$xvfb" 2>/dev/null || {
        stop_pid "$xvfb"
        return 1
    }
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    # Qt's own file dialog, which the tests answer, whatever platform theme the desktop running
    # them would pick (GTK's or the portal's dialog is the program's choice where offered).
    export QT_QPA_PLATFORMTHEME=generic
    # Before the window manager: openbox takes each change of the key map in turn, a second of CPU
    # time for these, against a twentieth of one to start on the finished map.
    map_accented_keys
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    wm=$!
    E2E_PIDS+=("$wm")
    poll 300 wm_ok_or_gone "$wm" && wm_ok || {
        stop_pid "$wm"
        stop_pid "$xvfb"
        return 1
    }
}

xdpyinfo_ok() { xdpyinfo >/dev/null 2>&1; }
wm_ok() { wmctrl -m >/dev/null 2>&1; }
wm_ok_or_gone() { wm_ok || ! kill -0 "$1" 2>/dev/null; }
stop_pid() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Runs CMD... up to N times, 0.1 s apart, until it succeeds.
poll() {
    local n=$1 i
    shift
    for ((i = 0; i < n; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Gives each accented letter of Portuguese a key of its own, so xdotool types it at full speed.
# Otherwise xdotool lends a spare key to the letter for a moment, and the program may look the key
# up after it was taken back. Start the program after this.
map_accented_keys() {
    local letters=(aacute agrave acircumflex atilde eacute ecircumflex iacute oacute ocircumflex otilde uacute
        udiaeresis ccedilla)
    local free i rules=()
    mapfile -t free < <(xmodmap -pke | sed -n 's/^keycode *\([0-9]*\) = *$/\1/p')
    [ ${#free[@]} -ge ${#letters[@]} ] || fail "only ${#free[@]} free key codes for ${#letters[@]} letters"
    for i in "${!letters[@]}"; do
        # Lower case, and upper case with Shift: Aacute for aacute.
        rules+=(-e "keycode ${free[i]} = ${letters[i]} ${letters[i]^}")
    done
    xmodmap "${rules[@]}"
}

# Starts the program in the background; its pid is APP_PID, wait_app gives its exit status.
start_app() {
    "$@" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    E2E_PIDS+=("$APP_PID")
}

# --- Waiting for a state. Every step waits for what it can observe (a window mapped or gone, a file
# written, a process ended), polling every 0.05 s, and fails with a clear message after a time limit.

# Runs CMD... until it succeeds; fails after SECONDS seconds, saying what was awaited.
# Usage: wait_until SECONDS DESCRIPTION CMD...
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || fail "waited ${seconds} s for $what"
        sleep 0.05
    done
}

# True once process $1 (by default the program) has ended.
process_ended() { ! kill -0 "${1:-$APP_PID}" 2>/dev/null; }

# Waits for the program to end and sets APP_RC to its exit status. Not in a subshell: only this
# shell can wait for its child.
wait_app() {
    wait_until 15 "the program to end" process_ended
    APP_RC=0
    wait "$APP_PID" || APP_RC=$?
}

# True when window $1 is mapped and viewable; window_unmapped is its opposite.
window_mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
window_unmapped() { ! window_mapped "$1"; }

# True once the window manager has framed window $1 (it sets the frame's size, zero when borderless).
window_framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }

# True when window $1 has the input focus.
window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Prints the id of the first visible window whose title is exactly $1, or fails.
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .; }
no_visible_window() { ! visible_window "$1" >/dev/null; }

# Prints the id of the visible window whose title is exactly $1, once it is there and ready for input.
wait_window() {
    wait_until 15 "a window titled '$1'" visible_window "$1" >/dev/null
    local id
    id=$(visible_window "$1")
    wait_window_ready "$id"
    echo "$id"
}

# Waits until window $1 is mapped, managed by the window manager, and has the focus: the window
# manager focuses each window it shows, and a click that comes before that may be lost.
wait_window_ready() {
    wait_until 15 "window $1 to be shown" window_mapped "$1"
    wait_until 15 "the window manager to frame window $1" window_framed "$1"
    wait_until 15 "window $1 to get the focus" window_active "$1"
}

# Waits until no visible window has the title $1.
wait_window_gone() {
    wait_until 15 "the window titled '$1' to go" no_visible_window "$1"
}

# Waits until window $1 is no longer shown (it may still exist, hidden).
wait_unmapped() {
    wait_until 15 "window $1 to be hidden" window_unmapped "$1"
}

# Prints the active window's id when it is none of the ids given; fails otherwise.
active_window_other_than() {
    local id
    id=$(xdotool getactivewindow 2>/dev/null) || return 1
    printf '%s\n' "$@" | grep -qx "$id" && return 1
    echo "$id"
}

# Prints the id of the active window once it is none of the ids given (a box or dialog the program
# has just opened), ready for input.
wait_other_active() {
    wait_until 15 "a new window to become active" active_window_other_than "$@" >/dev/null
    local id
    id=$(active_window_other_than "$@")
    wait_window_ready "$id"
    echo "$id"
}

# Presses keys that open a window (a box or a dialog) and prints its id once it is active, as
# wait_other_active does; presses them again where none came, as a program that has only just become
# active may not yet take the keys the window manager already sends it (seen under load).
# Usage: press_for_window "ID [ID...]" KEY...
press_for_window() {
    local others=$1 try id
    shift
    for try in 1 2 3; do
        xdotool key --clearmodifiers "$@"
        # shellcheck disable=SC2086 # the ids, one word each
        if poll 50 active_window_other_than $others >/dev/null; then
            # shellcheck disable=SC2086
            id=$(active_window_other_than $others)
            wait_window_ready "$id"
            echo "$id"
            return 0
        fi
    done
    fail "no new window became active after pressing $* three times"
}

# Clicks at design coordinates (as click_design) and prints the id of the window that becomes active
# other than the ids given, as wait_other_active does. Where none came within 5 s, clicks once more and
# says so with the active window's name: a click was once lost on a loaded CI machine (the program was
# never told), and a second click on these commands only shows the same window again.
# Usage: click_for_window "ID [ID...]" WIN DX DY DW DH
click_for_window() {
    local others=$1 try id
    shift
    for try in 1 2; do
        click_design "$@"
        # shellcheck disable=SC2086 # the ids, one word each
        if poll 50 active_window_other_than $others >/dev/null; then
            # shellcheck disable=SC2086
            id=$(active_window_other_than $others)
            wait_window_ready "$id"
            echo "$id"
            return 0
        fi
        echo "note: no window came 5 s after a click in $1 at $2,$3; the active one is" \
            "'$(xdotool getactivewindow getwindowname 2>/dev/null || echo none)'" >&2
    done
    # shellcheck disable=SC2086 # the ids, one word each
    wait_other_active $others
}

# Size in bytes, modification time and inode of file $1 (empty when there is none): take it before
# the action, then wait_file_changed waits for the write.
file_stamp() { stat -c '%s %.9Y %i' "$1" 2>/dev/null || true; }
file_changed() { [ "$(file_stamp "$1")" != "$2" ]; }
file_has_size() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ]; }

# Waits until file $1 differs in size, time or inode from stamp $2 (from file_stamp).
wait_file_changed() { wait_until 15 "$1 to be written" file_changed "$1" "$2"; }

# Waits until file $1 exists with exactly $2 bytes: whether the program renames a temporary file
# over it or writes it in place, it reaches its full size only when every byte is written.
wait_file_size() { wait_until 15 "$1 to hold $2 bytes" file_has_size "$1" "$2"; }

# Fails unless files $1 and $2 hold the same bytes, showing both otherwise.
same_bytes() {
    cmp -s "$1" "$2" && return 0
    echo "expected:" >&2
    od -An -tx1 "$1" >&2
    echo "got:" >&2
    od -An -tx1 "$2" >&2 || true
    fail "$3"
}

# Client-area geometry of window $1 on the screen: sets WIN_X WIN_Y WIN_W WIN_H. (xdotool's
# getwindowgeometry counts the window manager's frame twice.)
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    WIN_X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    WIN_Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIN_W=$(sed -n 's/^ *Width: *//p' <<<"$info")
    WIN_H=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Clicks at design point ($2,$3) of window $1, whose client area was designed $4 x $5 pixels:
# the window is scaled to the screen, so design points scale with its real size. The program
# handles the click in the order of its input; the caller waits for the state the click brings.
click_design() {
    local win=$1 dx=$2 dy=$3 dw=$4 dh=$5
    window_geometry "$win"
    local x=$((WIN_X + dx * WIN_W / dw)) y=$((WIN_Y + dy * WIN_H / dh))
    # mousemove --sync waits for the pointer to move, which it never does when it is already there.
    if [ "$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | tr '\n' ' ')" = "$x $y " ]; then
        xdotool click 1
    else
        xdotool mousemove --sync "$x" "$y" click 1
    fi
}

# Answers file dialog $1 with path $2 and waits until it is gone. Alt+N puts the focus in its
# "Nome do arquivo" field first, wherever the dialog had it. On a loaded machine Qt's dialog has
# been seen to keep the name without accepting it: then, while the dialog still has the focus, the
# name is typed once more, and the log says so.
answer_file_dialog() {
    local box=$1 path=$2
    type_file_name "$path"
    if ! poll 80 window_unmapped "$box"; then
        window_active "$box" || fail "file dialog $box is still shown but lost the focus"
        echo "note: file dialog $box did not take '$path' at once; typing it again" >&2
        type_file_name "$path"
    fi
    wait_unmapped "$box"
}

type_file_name() {
    xdotool key --clearmodifiers alt+n ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# Starts a private session bus and the accessibility bus on it, and has Qt programs publish their
# accessible tree there even with no screen reader running: tests need no desktop session (CI runs
# as root, with none).
start_accessibility_bus() {
    [ -x /usr/libexec/at-spi-bus-launcher ] && command -v dbus-daemon >/dev/null ||
        fail "dbus and at-spi2-core are needed (scripts/setup.sh installs them)"
    dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 >"$E2E_TMP/bus" ||
        fail "the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$E2E_TMP/bus")
    E2E_PIDS+=("$(sed -n 2p "$E2E_TMP/bus")")
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/at-spi.log" 2>&1 &
    E2E_PIDS+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
