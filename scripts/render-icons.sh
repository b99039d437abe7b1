#!/usr/bin/env bash
# Renders the icon's PNG sizes from data/icons/org.example.Corvane.svg, the
# icon's source. The PNGs are committed; run this after changing the SVG.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" librsvg2-bin
icons="$root/data/icons"
for size in 48 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/org.example.Corvane.svg" -o "$icons/org.example.Corvane-$size.png"
  echo "$icons/org.example.Corvane-$size.png"
done
