#!/usr/bin/env bash
# Unpacks the built package into a throw-away root and checks what a user's system gets: the package's name and
# dependencies, and every file where the desktop looks for it, with nothing of the build (headers, libraries) along.
# Usage: deb_contents_test.sh DEB_DIR APP_ID VERSION ICON_SIZE...
set -euo pipefail
deb_dir=$1 id=$2 version=$3
shift 3
sizes=("$@")

arch=$(dpkg --print-architecture)
deb=$deb_dir/ardivo_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in $deb_dir: $(ls "$deb_dir")" >&2; exit 1; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ardivo ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"

# Package names only: "a (>= 1), b | c" gives a, b and c.
mapfile -t depends < <(field Depends | sed 's/[,|]/\n/g' | sed 's/(.*)//; s/^[[:space:]]*//; s/[[:space:]]*$//')
for needed in libqt6widgets6 fonts-liberation2; do
    printf '%s\n' "${depends[@]}" | grep -qx "$needed" || fail "Depends lacks $needed: $(field Depends)"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

expected=(
    usr/bin/ardivo
    usr/libexec/ardivo/ardivo-janela
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/doc/ardivo/copyright
    usr/share/doc/ardivo/changelog.gz
    usr/share/man/man1/ardivo.1.gz
    usr/share/man/pt_BR/man1/ardivo.1.gz
)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    [ -f "$root/$path" ] || fail "missing /$path"
done
for program in usr/bin/ardivo usr/libexec/ardivo/ardivo-janela; do
    [ -x "$root/$program" ] || fail "/$program is not executable"
done

# The default manual page is English; the Portuguese one is the pt_BR translation.
zcat "$root/usr/share/man/man1/ardivo.1.gz" 2>/dev/null | grep -qx '.SH NAME' || fail "man1/ardivo.1 is not the English page"
zcat "$root/usr/share/man/pt_BR/man1/ardivo.1.gz" 2>/dev/null | grep -qx '.SH NOME' ||
    fail "pt_BR/man1/ardivo.1 is not the Portuguese page"

# The desktop entry speaks English by default, with a Brazilian Portuguese translation of each text.
entry=$root/usr/share/applications/$id.desktop
for key in GenericName Comment Keywords; do
    grep -q "^$key=[A-Za-z]" "$entry" || fail "the desktop entry has no default $key"
    grep -q "^$key\[pt_BR\]=." "$entry" || fail "the desktop entry has no $key[pt_BR]"
done
grep -qx 'Keywords=text;password;encode;decode;scramble;' "$entry" || fail "default Keywords: $(grep '^Keywords=' "$entry")"

echo "== files"
(cd "$root" && find . -type f | sort)
stray=$(cd "$root" && find . -type f \( -path './usr/include/*' -o -name '*.a' -o -name '*.h' -o -name '*.cmake' \
    -o -not -path './usr/*' \))
[ -z "$stray" ] || fail "files a user has no use for: $stray"

# Debug information would make the package several times larger for nothing the user runs.
for program in usr/bin/ardivo usr/libexec/ardivo/ardivo-janela; do
    binary_type=$(file -b "$root/$program")
    [[ $binary_type == *", stripped"* ]] || fail "/$program is not stripped: $binary_type"
done
# The command line reads its options and runs the filter without Qt; only the windows load it.
if objdump -p "$root/usr/bin/ardivo" | grep -q 'NEEDED.*libQt6'; then
    fail "/usr/bin/ardivo loads Qt: $(objdump -p "$root/usr/bin/ardivo" | grep NEEDED | tr -s ' ')"
fi

# Files owned by the builder's account would belong to a random user on the target system.
not_root=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$not_root" ] || fail "entries not owned by root: $not_root"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all good"
