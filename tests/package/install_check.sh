#!/usr/bin/env bash
# Installs the build into a scratch root as a distribution would (prefix /usr) and checks what the desktop reads:
# the desktop entry and the metainfo pass their validators, and every icon the entry names is there at its size.
# Usage: install_check.sh BUILD_DIR APP_ID ICON_SIZE...
set -euo pipefail
build=$1 id=$2
shift 2
sizes=("$@")

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
for f in "$desktop" "$metainfo"; do
    [ -f "$f" ] || { echo "FAIL: not installed: ${f#"$root"}" >&2; exit 1; }
done

# desktop-file-validate exits 0 on warnings, yet the desktop may still ignore a key it warns about: any output fails.
echo "== desktop-file-validate ${desktop#"$root"}"
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi

# --strict fails on warnings and infos too; pedantic hints are shown but pass.
echo "== appstreamcli validate --no-net --strict --pedantic ${metainfo#"$root"}"
appstreamcli validate --no-net --strict --pedantic --explain "$metainfo" || fail "appstreamcli validate"

key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }

# The menu starts the program through Exec: it must reach the installed binary and hand it one file, which is what the
# program opens; file managers offer it under "Abrir com" for plain text.
exec_line=$(key Exec)
[ "$exec_line" = "ardivo %f" ] || fail "Exec is '$exec_line', not 'ardivo %f'"
[ -x "$usr/bin/${exec_line%% *}" ] || fail "Exec names no installed program: $exec_line"
[ "$(key MimeType)" = "text/plain;" ] || fail "MimeType is '$(key MimeType)', not 'text/plain;'"

# The metainfo must point at this desktop entry and this binary, or software centres show a program they cannot run.
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$id.desktop" ] || fail "metainfo launchable '$launchable' is not $id.desktop"
binary=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
[ -x "$usr/bin/$binary" ] || fail "metainfo provides binary '$binary', not installed"

icon=$(key Icon)
echo "== icons named '$icon'"
for size in "${sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "missing ${png#"$root"}"
        continue
    fi
    got=$(identify -format '%m %wx%h' "$png")
    echo "${png#"$root"}: $got"
    [ "$got" = "PNG ${size}x${size}" ] || fail "${png#"$root"} is $got, not PNG ${size}x${size}"
done
svg=$usr/share/icons/hicolor/scalable/apps/$icon.svg
if [ -f "$svg" ]; then
    type=$(file -b --mime-type "$svg")
    echo "${svg#"$root"}: $type"
    [ "$type" = image/svg+xml ] || fail "${svg#"$root"} is $type"
else
    fail "missing ${svg#"$root"}"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all good"
