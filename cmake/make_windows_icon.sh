#!/usr/bin/env bash
# Makes the Windows program icon from the project's own picture: make_windows_icon.sh SVG ICO.
# Each size is drawn from the SVG (gdk-pixbuf with its SVG loader), not scaled from another size;
# the 256-pixel image is stored as PNG, as Windows expects of that size.
set -euo pipefail
svg="$1"
ico="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64 96 128 256; do
  gdk-pixbuf-thumbnailer -s "$size" "$svg" "$work/$size.png"
  pngs+=("$work/$size.png")
done
convert "${pngs[@]}" "$ico"
