#!/usr/bin/env bash
# Starts the window under a virtual X server on a log (samples/demo.kss by
# default) and writes a PNG of the whole screen.
#
#   scripts/screenshot.sh [OUTPUT.png] [LOG...]
#
# BUILD_DIR names the build folder (default: build), SETTLE_SECONDS how long
# the window gets to decode and draw before the picture is taken.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
output="${1:-$root/out/screenshot.png}"
shift $(( $# > 0 ? 1 : 0 ))
logs=("$@")
[[ ${#logs[@]} -gt 0 ]] || logs=("$root/samples/demo.kss")
settle="${SETTLE_SECONDS:-4}"
program="$build/app/corvane"

for tool in xvfb-run import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (apt-get install xvfb imagemagick)" >&2; exit 1; }
done
[[ -x "$program" ]] || { echo "screenshot.sh: $program is not built" >&2; exit 1; }
mkdir -p "$(dirname "$output")"

# Inside the virtual server: start the window, give it time, photograph the
# screen, end the window.
xvfb-run --auto-servernum --server-args="-screen 0 1024x800x24" \
  bash -c '
    program=$1; output=$2; settle=$3; shift 3
    QT_QPA_PLATFORM=xcb "$program" "$@" &
    pid=$!
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || { echo "screenshot.sh: the window ended early" >&2; exit 1; }
    import -window root "$output"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  ' screenshot "$program" "$output" "$settle" "${logs[@]}"

echo "$output"
