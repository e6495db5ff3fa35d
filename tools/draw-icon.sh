#!/usr/bin/env bash
# Makes the 32x32 and 16x16 images in app/icons/ from the icon's one source,
# app/icons/talvik.svg (the build makes the larger sizes from it too): drawn at
# 8 times the size, then scaled down pixel-exact. Needs rsvg-convert and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=app/icons
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT

rsvg-convert -w 256 -h 256 "$out/talvik.svg" -o "$big"
convert "$big" -filter Box -resize 32x32 "PNG32:$out/talvik-32.png"
convert "$big" -filter Box -resize 16x16 "PNG32:$out/talvik-16.png"
echo "wrote $out/talvik-32.png and $out/talvik-16.png"
