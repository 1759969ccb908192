#!/bin/sh
# Renders the PNG sizes of the program icon from its SVG (needs rsvg-convert,
# package librsvg2-bin). Run it after changing the SVG and commit the PNGs.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "png/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" com.kestrix.Telmora.svg -o "png/${size}x${size}/com.kestrix.Telmora.png"
done
