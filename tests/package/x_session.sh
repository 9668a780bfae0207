# shellcheck shell=bash
# A private X server (Xvfb) with openbox on a free display, for scripts that drive the real program.
# Source it; start_x_session exports DISPLAY, stop_x_session belongs in the caller's EXIT trap.

x_session_pids=()
x_session_dir=

start_x_session() {
    x_session_dir=$(mktemp -d)
    # -displayfd: the server picks a free display itself and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$x_session_dir/display" 2>"$x_session_dir/xvfb.log" &
    x_session_pids+=($!)
    local number='' _
    for _ in $(seq 200); do
        # read fails until the whole line, newline included, is there.
        read -r number <"$x_session_dir/display" 2>/dev/null && break
        number=
        sleep 0.05
    done
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$x_session_dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY

    openbox --sm-disable >"$x_session_dir/openbox.log" 2>&1 &
    x_session_pids+=($!)
    # Windows placed before the window manager runs would keep the server's placement, not the desktop's.
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    echo "openbox did not start:" >&2
    cat "$x_session_dir/openbox.log" >&2
    return 1
}

stop_x_session() {
    local i
    for ((i = ${#x_session_pids[@]} - 1; i >= 0; i--)); do
        kill "${x_session_pids[i]}" 2>/dev/null || true
        wait "${x_session_pids[i]}" 2>/dev/null || true
    done
    x_session_pids=()
    [ -z "$x_session_dir" ] || rm -rf "$x_session_dir"
    x_session_dir=
}
