#!/bin/sh
# Draws the two sample pictures: one button at rest (s1down.gif, the primary
# picture) and the same button lit (s1up.gif, shown under the pointer).
set -eu
out=${1:-$(dirname "$0")/../samples}
mkdir -p "$out"
draw() {
    convert -size 120x40 xc:none \
        -fill "$2" -stroke "#20304A" -strokewidth 2 -draw "roundrectangle 1,1 118,38 10,10" \
        -fill "$3" -stroke none -draw "roundrectangle 6,5 113,16 6,6" \
        -fill "$4" -font DejaVu-Sans-Bold -pointsize 15 -gravity center -annotate +0+1 "Hoverlux" \
        -background "#FFFFFF" -flatten "$out/$1"
}
draw s1down.gif "#3A5A8C" "#5A7AAC" "#DDE6F5"
draw s1up.gif "#F0A020" "#F8C860" "#20304A"
