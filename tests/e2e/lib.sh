# Shared by the end-to-end tests: a private X display with a window manager, the real program,
# and xdotool to drive it. Source it; it cleans up on exit.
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
start_display() {
    local fd_file="$E2E_TMP/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>"$E2E_TMP/xvfb.log" &
    E2E_PIDS+=($!)
    local i
    for i in $(seq 100); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    [ -s "$fd_file" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$fd_file")"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    for i in $(seq 300); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    cat "$E2E_TMP/openbox.log" "$E2E_TMP/xvfb.log" >&2
    fail "openbox did not start"
}

# Starts the program in the background; its pid is APP_PID, wait_app gives its exit status.
start_app() {
    "$@" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    E2E_PIDS+=("$APP_PID")
}

# Waits for the program to end and sets APP_RC to its exit status. Not in a subshell: only this
# shell can wait for its child.
wait_app() {
    local i
    for i in $(seq 150); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
    APP_RC=0
    wait "$APP_PID" || APP_RC=$?
}

# Prints the id of the visible window whose title is exactly $1, waiting for it to appear.
wait_window() {
    local id="" i
    for i in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "no window titled '$1'"
    # A click that comes before the program handles input on a just-mapped window is lost.
    sleep 0.5
    echo "$id"
}

# Waits until no visible window has the title $1.
wait_window_gone() {
    local i
    for i in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' is still shown"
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
# the window is scaled to the screen, so design points scale with its real size.
click_design() {
    local win=$1 dx=$2 dy=$3 dw=$4 dh=$5
    window_geometry "$win"
    local x=$((WIN_X + dx * WIN_W / dw)) y=$((WIN_Y + dy * WIN_H / dh))
    xdotool mousemove --sync "$x" "$y" click 1
    sleep 0.3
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
