#!/bin/sh
# Renders the committed PNGs from their SVG drawings: the program's icon at
# every size of the icon theme, and the double-size versions of the button
# pictures and the About window's arrows (resources/pictures/*@2x.png, beside
# the original pictures, which stay as drawn). Needs rsvg-convert
# (librsvg2-bin). Run it after changing a drawing, and commit the results.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
pictures=$here/../resources/pictures

for size in 16 32 48 64 128 256; do
    mkdir -p "$here/icons/$size"
    rsvg-convert -w $size -h $size "$here/icons/org.hoverlux.Hoverlux.svg" -o "$here/icons/$size/org.hoverlux.Hoverlux.png"
done
for svg in "$here"/pictures/*.svg; do
    name=$(basename "$svg" .svg)
    # Each drawing's view box is its picture's size at 1x.
    size=$(sed -n 's/.*viewBox="0 0 \([0-9]*\) .*/\1/p' "$svg" | head -1)
    rsvg-convert -w $((size * 2)) -h $((size * 2)) "$svg" -o "$pictures/$name@2x.png"
done
