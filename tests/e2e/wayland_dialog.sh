#!/usr/bin/env bash
# The encoder dialog under Wayland: a headless Weston, Qt's wayland platform (qt6-wayland). The
# program starts as main() starts it, shows both windows, Codificar opens the dialog, a password
# encodes the text, an empty password raises the error box, Abrir the open dialog, and Sair ends the
# run with status 1. From Weston's side, the protocol log shows the dialog's toplevel made the main
# window's child (xdg_toplevel.set_parent), the box the dialog's and the open dialog the main window's,
# which is what keeps each over its window and out of the task switcher. Not checked here: where Weston draws the dialog
# (a Wayland client never learns its place), and the access keys (a headless Weston has no keyboard,
# so no window is active; the X11 tests check the keys).
# Usage: wayland_dialog.sh <wayland_dialog harness>
source "$(dirname "$0")/lib.sh"
harness=$1

command -v weston >/dev/null || fail "weston is needed (scripts/setup.sh installs it)"
export XDG_RUNTIME_DIR=$E2E_TMP/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=ardivo-e2e
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
weston_up() { [ -S "$XDG_RUNTIME_DIR/$socket" ]; }
wait_until 15 "Weston's socket" weston_up

rc=0
# Qt 6.4's wayland input method crashes drawing a text cursor on a seat with no keyboard (the open
# dialog's name field has the focus): the compose input method, which asks the compositor nothing.
env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose WAYLAND_DEBUG=client \
    "$harness" >"$E2E_TMP/out" 2>"$E2E_TMP/protocol" || rc=$?
cat "$E2E_TMP/out"
if [ "$rc" != 1 ]; then
    grep -v '^\[' "$E2E_TMP/protocol" >&2 || true
    cat "$E2E_TMP/weston.log" >&2
    fail "the program ended with status $rc, not 1 (Sair)"
fi
grep -q '^checked: ' "$E2E_TMP/out" || fail "the program ended before its checks"

# Four toplevels in the order shown: the main window, the dialog (the main window's child), the error
# box (the dialog's) and the open dialog (the main window's). Wayland may reuse an id once its
# toplevel is gone, so each set_parent is looked for after its own get_toplevel.
mapfile -t toplevels < <(sed -n 's/.*-> xdg_surface@[0-9]*\.get_toplevel(new id xdg_toplevel@\([0-9]*\)).*/\1/p' \
    "$E2E_TMP/protocol")
[ ${#toplevels[@]} = 4 ] || fail "${#toplevels[@]} toplevels, not the main window, the dialog, the box and the file dialog"
parent_of() { # the toplevel whose child the n-th toplevel was made
    awk -v n="$1" '
        /-> xdg_surface@[0-9]*\.get_toplevel\(new id xdg_toplevel@/ { seen++; if (seen == n) { match($0, /xdg_toplevel@[0-9]+/); id = substr($0, RSTART, RLENGTH) } }
        seen == n && id != "" && index($0, "-> " id ".set_parent(xdg_toplevel@") { match($0, /set_parent\(xdg_toplevel@[0-9]+/); print substr($0, RSTART + 24, RLENGTH - 24); exit }
    ' "$E2E_TMP/protocol"
}
[ "$(parent_of 2)" = "${toplevels[0]}" ] ||
    fail "the dialog's toplevel was never made the main window's child: $(grep set_parent "$E2E_TMP/protocol")"
[ "$(parent_of 3)" = "${toplevels[1]}" ] ||
    fail "the error box's toplevel was never made the dialog's child: $(grep set_parent "$E2E_TMP/protocol")"
[ "$(parent_of 4)" = "${toplevels[0]}" ] ||
    fail "the open dialog's toplevel was never made the main window's child: $(grep set_parent "$E2E_TMP/protocol")"

echo "wayland dialog: all checks passed"
