#!/usr/bin/env bash
# Renders the committed PNG icons from their SVG drawings. Run it after changing a drawing; the build only copies
# the PNGs, so it needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"

render() { # svg size output
    # Render large, then shrink: ImageMagick's own SVG renderer draws thin edges poorly at small sizes.
    convert -background none -density 384 "$1" -resize "$2x$2" -depth 8 -strip "PNG32:$3"
}

for size in 16 32 48 64 128 256; do
    render ardivo.svg "$size" "ardivo-$size.png"
done
render creditos.svg 32 creditos.png
