#!/bin/sh
# Renders the program's SVG icon into the PNG sizes the desktop entry's icon theme offers
# (resources/icons/png/tarsel-<size>.png). Run it after changing resources/icons/tarsel.svg;
# needs rsvg-convert (librsvg2-bin).
set -e
cd "$(dirname "$0")/../resources/icons"
for size in 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio tarsel.svg \
        --output "png/tarsel-$size.png"
done
