#!/usr/bin/env bash
# The program as a filter: `ardivo --codificar SENHA [ARQUIVO]` with no display and no Qt platform
# plugin, every byte value against an independent shift, standard input and files, '-' and '--',
# a round trip past 64 MiB through pipes, each refused password, a full disk, a closed pipe, -o
# over the input itself, and the refusal to write encoded bytes to a terminal.
# Usage: filter.sh <ardivo>
source "$(dirname "$0")/lib.sh"
app=$1
T=$E2E_TMP

# No display and a platform that does not exist: a Qt start would abort.
ardivo() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=nonexistent "$app" "$@"; }
# The shift done by another program: every byte moves up by n mod 256 (down for decode).
shift_bytes() {
    python3 -c 'import sys; n = int(sys.argv[1]) % 256
sys.stdout.buffer.write(bytes((b + n) % 256 for b in sys.stdin.buffer.read()))' "$1"
}
# Runs ardivo with its outputs in $T/out and $T/err and its status in RC.
run() { ardivo "$@" >"$T/out" 2>"$T/err" && RC=0 || RC=$?; }

python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)))' >"$T/all.bin"

# Every byte value, for passwords of every kind the dialog accepts.
for n in 1 42 255 256 257 0 -1 -300 2147483647 -2147483647; do
    shift_bytes "$n" <"$T/all.bin" >"$T/want"
    run --codificar "$n" "$T/all.bin"
    [ "$RC" = 0 ] || fail "--codificar $n ended with status $RC: $(cat "$T/err")"
    cmp -s "$T/out" "$T/want" || fail "--codificar $n: the bytes differ from the independent shift"
    [ ! -s "$T/err" ] || fail "--codificar $n wrote to the error stream: $(cat "$T/err")"
    shift_bytes "$((-n))" <"$T/all.bin" >"$T/want"
    run -d "$n" <"$T/all.bin"
    cmp -s "$T/out" "$T/want" || fail "-d $n from standard input: the bytes differ from the independent shift"
done

# '-' is standard input; after '--' a name that starts with '-' is a file.
printf 'abc' >"$T/-x"
run -c 1 - <"$T/-x"
[ "$(cat "$T/out")" = bcd ] || fail "'-' did not read standard input: $(cat "$T/out")"
(cd "$T" && ardivo -c 1 -- -x >out2 2>err2) || fail "-- -x failed: $(cat "$T/err2")"
[ "$(cat "$T/out2")" = bcd ] || fail "'-- -x' did not read the file -x: $(cat "$T/out2")"

# No Qt platform plugin is opened (the dynamic loader lists every object it loads).
LD_DEBUG=files ardivo -c 3 "$T/all.bin" >/dev/null 2>"$T/ld"
grep -q 'libc.so' "$T/ld" || fail "LD_DEBUG listed nothing: the check below could not fail"
! grep -Eq 'plugins|platforms|libqxcb|libqoffscreen' "$T/ld" || fail "a Qt plugin was loaded: $(grep -E 'plugins' "$T/ld" | head -n3)"

# Past the editor's 64 MiB, through pipes both ways: byte for byte, and as the independent shift says.
head -c $((70 << 20)) /dev/urandom >"$T/big.bin"
ardivo -c 200 <"$T/big.bin" | ardivo -d 200 | cmp -s - "$T/big.bin" || fail "the 70 MiB round trip through pipes differs"
ardivo -c 77 "$T/big.bin" | cmp -s - <(tr '\000-\377' '\115-\377\000-\114' <"$T/big.bin") ||
    fail "70 MiB encoded with 77 differs from tr's shift"

# Each password the dialog refuses: its own words, status 2, nothing written, the output file untouched.
printf 'antigo' >"$T/kept.txt"
for bad in abc 1.2.3 1-2 +5 ' 5' '' - . 1.5 2147483648 -2147483648; do
    run -c "$bad" "$T/all.bin" -o "$T/kept.txt"
    [ "$RC" = 2 ] || fail "password '$bad' ended with status $RC, not 2"
    [ ! -s "$T/out" ] || fail "password '$bad' wrote to standard output"
    [ "$(cat "$T/kept.txt")" = antigo ] || fail "password '$bad' changed the output file"
    case $bad in
    abc | 1.2.3 | 1-2 | +5 | ' 5') want='ardivo: A senha necessáriamente precisa ser numérica. Tente novamente.' ;;
    *) want="ardivo: '$bad' is not a valid integer value." ;;
    esac
    [ "$(cat "$T/err")" = "$want" ] || fail "password '$bad' said: $(cat "$T/err")"
done
[ "$(ls "$T" | grep -c '^\.kept')" = 0 ] || fail "a refused password left a temporary file"

# A full disk: one line, status 1.
rc=0
ardivo -c 5 "$T/big.bin" >/dev/full 2>"$T/err" || rc=$?
[ "$rc" = 1 ] || fail ">/dev/full ended with status $rc, not 1"
[ "$(cat "$T/err")" = 'ardivo: erro de escrita na saída padrão: não há espaço no dispositivo' ] ||
    fail ">/dev/full said: $(cat "$T/err")"

# A reader that goes away: quiet, by SIGPIPE as cat ends; with SIGPIPE ignored, one line and status 1.
set +o pipefail
statuses=$(
    set -o pipefail
    ardivo -c 5 "$T/big.bin" 2>"$T/err" | head -c 10 >/dev/null
    echo "$?"
)
[ "$statuses" = 141 ] || fail "a closed pipe ended with status $statuses, not by SIGPIPE (141)"
[ ! -s "$T/err" ] || fail "a closed pipe wrote to the error stream: $(cat "$T/err")"
statuses=$(
    trap '' PIPE
    set -o pipefail
    ardivo -c 5 "$T/big.bin" 2>"$T/err" | head -c 10 >/dev/null
    echo "$?"
)
set -o pipefail
[ "$statuses" = 1 ] || fail "a closed pipe with SIGPIPE ignored ended with status $statuses, not 1"
[ "$(wc -l <"$T/err")" = 1 ] && grep -q '^ardivo: erro de escrita na saída padrão: ' "$T/err" ||
    fail "a closed pipe with SIGPIPE ignored said: $(head -c 300 "$T/err")"

# -o over the input itself keeps the file's mode, ACL and user attribute, and leaves nothing beside it.
mkdir "$T/docs"
printf 'Querido di\xe1rio,\r\nhoje...\r\n' >"$T/docs/diario.txt"
cp "$T/docs/diario.txt" "$T/original.txt"
chmod 0640 "$T/docs/diario.txt"
# The ACL and the attribute through the kernel's own interface, with no tools of their own: the
# ACL's binary form (version 2; entries of tag, permissions, id) in system.posix_acl_access.
xattr() {
    python3 - "$@" <<'PY'
import os, struct, sys
what, path = sys.argv[1], sys.argv[2]
acl = struct.pack("<I", 2) + b"".join(struct.pack("<HHI", tag, perm, ident) for tag, perm, ident in
    [(0x01, 6, 0xFFFFFFFF), (0x02, 4, 65534), (0x04, 4, 0xFFFFFFFF), (0x10, 4, 0xFFFFFFFF), (0x20, 0, 0xFFFFFFFF)])
try:
    if what == "set-acl":
        os.setxattr(path, "system.posix_acl_access", acl)
    elif what == "set-attr":
        os.setxattr(path, "user.comentario", b"importante")
    elif what == "has-acl":
        sys.exit(0 if os.getxattr(path, "system.posix_acl_access") == acl else 1)
    elif what == "has-attr":
        sys.exit(0 if os.getxattr(path, "user.comentario") == b"importante" else 1)
except OSError:
    sys.exit(1)
PY
}
acl=no attr=no
xattr set-acl "$T/docs/diario.txt" && acl=yes
xattr set-attr "$T/docs/diario.txt" && attr=yes
run -c 42 "$T/docs/diario.txt" -o "$T/docs/diario.txt"
[ "$RC" = 0 ] || fail "-o over the input ended with status $RC: $(cat "$T/err")"
shift_bytes 42 <"$T/original.txt" >"$T/want"
cmp -s "$T/docs/diario.txt" "$T/want" || fail "-o over the input: the file does not hold the encoded bytes"
[ "$(stat -c %a "$T/docs/diario.txt")" = 640 ] || fail "-o over the input changed the mode"
[ "$(ls -A "$T/docs")" = diario.txt ] || fail "-o over the input left: $(ls -A "$T/docs")"
if [ "$acl" = yes ]; then
    xattr has-acl "$T/docs/diario.txt" || fail "-o over the input lost the ACL"
else
    echo "note: no ACLs here, that check did not run"
fi
if [ "$attr" = yes ]; then
    xattr has-attr "$T/docs/diario.txt" || fail "-o over the input lost the user attribute"
else
    echo "note: no user attributes here, that check did not run"
fi
ardivo -d 42 "$T/docs/diario.txt" -o "$T/docs/diario.txt"
cmp -s "$T/docs/diario.txt" "$T/original.txt" || fail "decoding in place did not give the original back"

# Encoded bytes are not sent to a terminal unless forced; decoded ones are.
if command -v script >/dev/null; then
    rc=0
    script -qec "env -u DISPLAY '$app' -c 3 '$T/all.bin'" /dev/null >"$T/tty" 2>&1 || rc=$?
    [ "$rc" = 1 ] || fail "encoding to a terminal ended with status $rc, not 1"
    grep -q 'o texto codificado não vai para o terminal' "$T/tty" || fail "encoding to a terminal said: $(cat "$T/tty")"
    printf 'bcd' >"$T/coded.txt"
    script -qec "env -u DISPLAY '$app' -d 1 '$T/coded.txt'" /dev/null >"$T/tty" 2>&1 ||
        fail "decoding to a terminal failed: $(cat "$T/tty")"
    grep -q abc "$T/tty" || fail "decoding to a terminal showed: $(cat "$T/tty")"
    script -qec "env -u DISPLAY '$app' -f -c 1 '$T/-x'" /dev/null >"$T/tty" 2>&1 ||
        fail "forced encoding to a terminal failed: $(cat "$T/tty")"
    grep -q bcd "$T/tty" || fail "forced encoding to a terminal showed: $(cat "$T/tty")"
else
    echo "note: no script(1) here, the terminal checks did not run"
fi

echo "filter: all checks passed"
