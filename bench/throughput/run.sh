#!/usr/bin/env bash
# Builds what the throughput benchmark runs and runs it (arguments go to
# build/bench/throughput/throughput_bench: --records N, --runs K, --log PATH,
# --cli PATH, --baseline-cli PATH, --decode-bench PATH). One run prints every
# row: cat, the summary, CSV, JSON lines and the merged decode, then, when
# the window is built, the window's Open against the bare decode
# (window_bench's BM_OpenVersusDecode, 5 alternating rounds) on the log
# CORVANE_BENCH_LOG names, else the --log given, else a 1 GB log it makes.
# Needs a configured build/ (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ -f "$root/build/CMakeCache.txt" ] || { echo "run.sh: no build in $root/build; run scripts/build.sh first" >&2; exit 1; }
targets=(throughput_bench)
withWindow=false
if grep -q '^CORVANE_BUILD_UI:BOOL=ON' "$root/build/CMakeCache.txt" \
  && grep -q '^CORVANE_BUILD_BENCHMARKS:BOOL=ON' "$root/build/CMakeCache.txt"; then
  targets+=(window_bench)
  withWindow=true
fi
cmake --build "$root/build" -j 2 --target "${targets[@]}" > "$root/build/throughput_build.log" 2>&1 \
  || { cat "$root/build/throughput_build.log"; exit 1; }
"$root/build/bench/throughput/throughput_bench" "$@"
$withWindow || exit 0

log="${CORVANE_BENCH_LOG:-}"
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; ++i)); do
  [ -n "$log" ] || [ "${args[i]}" != --log ] || log="${args[i + 1]}"
done
echo
echo "window Open against the bare decode (${log:-a generated 1 GB log}):"
CORVANE_BENCH_LOG="$log" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$root/build/bench/window/window_bench" --benchmark_filter=BM_OpenVersusDecode
