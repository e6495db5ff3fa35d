#!/usr/bin/env bash
# Draws the application icon (a chip with its pins on a blue tile, and a green
# check mark) on a 32-unit grid at 8 times the size, then scales it down to the
# 32x32 and 16x16 images in app/icons/. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=app/icons
mkdir -p "$out"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT

s=8 # pixels per grid unit
u() { echo $(( $1 * s )); }
pins=""
for y in 9 13 17 21; do
  pins+=" rectangle $(u 5),$(u $y) $(u 8),$(u $((y + 2))) rectangle $(u 22),$(u $y) $(u 25),$(u $((y + 2)))"
done

convert -size $(u 32)x$(u 32) xc:none \
  -fill '#2f6db5' -draw "roundrectangle $(u 1),$(u 1) $(u 31),$(u 31) $(u 6),$(u 6)" \
  -fill '#d9dee4' -draw "$pins" \
  -fill '#1d2228' -draw "roundrectangle $(u 8),$(u 6) $(u 22),$(u 26) $(u 1),$(u 1)" \
  -fill '#4a525c' -draw "circle $(u 11),$(u 9) $(u 12),$(u 9)" \
  -fill '#2fb35a' -draw "circle $(u 23),$(u 23) $(u 30),$(u 23)" \
  -stroke white -strokewidth $(( 2 * s )) -fill none \
  -draw "polyline $(u 19),$(u 23) $(u 22),$(u 26) $(u 27),$(u 20)" \
  "$big"

convert "$big" -filter Box -resize 32x32 "PNG32:$out/talvik-32.png"
convert "$big" -filter Box -resize 16x16 "PNG32:$out/talvik-16.png"
echo "wrote $out/talvik-32.png and $out/talvik-16.png"
