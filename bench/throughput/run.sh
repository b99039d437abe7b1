#!/usr/bin/env bash
# Builds what the throughput benchmark runs and runs it (arguments go to
# build/bench/throughput/throughput_bench: --records N, --runs K, --log PATH,
# --cli PATH, --baseline-cli PATH, --decode-bench PATH). One run prints every
# row: cat, the summary, CSV, JSON lines and the merged decode. Needs a
# configured build/ (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ -f "$root/build/CMakeCache.txt" ] || { echo "run.sh: no build in $root/build; run scripts/build.sh first" >&2; exit 1; }
cmake --build "$root/build" -j 2 --target throughput_bench > "$root/build/throughput_build.log" 2>&1 \
  || { cat "$root/build/throughput_build.log"; exit 1; }
exec "$root/build/bench/throughput/throughput_bench" "$@"
