#!/usr/bin/env bash
# Fuzzes the decoder for a given number of seconds (default 600).
#
#   scripts/fuzz.sh [SECONDS] [decode|import]
#
# "decode" (the default) fuzzes the KISS decoder and the value texts,
# "import" the readers of frame exports and the choice of form by content
# (corpus build-fuzz/corpus-import).
#
# Installs clang and its fuzzer runtime when missing, builds the libFuzzer
# target with AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/,
# seeds the corpus (build-fuzz/corpus, kept between runs) from the log
# generator and runs one fuzzing job. Inputs that crash or hang the decoder
# are kept in build-fuzz/findings/; the exit code is 1 when there are any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
target="${2:-decode}"
[[ "$seconds" =~ ^[0-9]+$ && "$target" =~ ^(decode|import)$ ]] \
  || { echo "usage: scripts/fuzz.sh [SECONDS] [decode|import]" >&2; exit 2; }

"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON \
  -DCORVANE_BUILD_UI=OFF -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF > "$build.log" 2>&1 \
  || { cat "$build.log"; exit 1; }
cmake --build "$build" -j 2 --target "${target}_fuzz" fuzz_seeds >> "$build.log" 2>&1 || { cat "$build.log"; exit 1; }

corpus="$build/corpus"
[ "$target" = decode ] || corpus="$build/corpus-$target"
mkdir -p "$build/corpus" "$build/corpus-import" "$build/findings"
"$build/tests/fuzz/fuzz_seeds" "$build/corpus" "$build/corpus-import"
findingsBefore=$(find "$build/findings" -type f | wc -l)

# The target keeps its record stores between inputs (mapping fresh ones costs
# more than a decode), so the per-input leak check would fire on every input
# and scan the whole heap; AddressSanitizer's other checks stay on. An input
# takes milliseconds; the generous time limit only rules out stalls of a
# busy machine being taken for hangs.
log="$build/fuzz-$(date +%Y%m%d-%H%M%S).log"
echo "fuzzing for $seconds s (log: $log)"
started=$SECONDS
set +e
"$build/tests/fuzz/${target}_fuzz" "$corpus" \
  -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 -detect_leaks=0 \
  -print_final_stats=1 -artifact_prefix="$build/findings/" > "$log" 2>&1
status=$?
set -e

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
findingsAfter=$(find "$build/findings" -type f | wc -l)
inputs=$(find "$corpus" -type f | wc -l)
echo "$target: ran $((SECONDS - started)) s: ${executions:-?} executions (${rate:-?}/s), ${coverage:-cov: ?}, corpus: $inputs inputs"
echo "findings: $((findingsAfter - findingsBefore)) new, $findingsAfter kept in $build/findings"
if [ "$status" -ne 0 ] || [ "$findingsAfter" -gt 0 ]; then
  grep -E 'ERROR|SUMMARY|_fuzz:' "$log" | head -n 20 || true
  exit 1
fi
