#!/usr/bin/env bash
# Builds the threaded code's tests with ThreadSanitizer in build-tsan/ and
# runs them: the record store read while it is written, logs counted and
# exports formatted on two threads, the background jobs
# and decode runs, live reception (TNC stream, followed log, recording,
# corvane-cli's live modes), the window's live session and its search for
# values out of limits. Any finding fails the test it happens in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE_THREAD=ON -DCORVANE_WERROR=ON \
  -DCORVANE_BUILD_BENCHMARKS=OFF > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target decoding_tests export_tests live_tests ui_tests corvane-cli
cd "$build"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
./tests/decoding/decoding_tests --gtest_filter='RecordsTest.*:DecodeFileTest.*:DecodeFromASource.*:ParallelCount.*'
./tests/export/export_tests --gtest_filter='ParallelLines.*:OutboxTest.*-OutboxTest.RunKilledMidDrainResumesWithNothingLost'
./tests/live/live_tests
./tests/ui/ui_tests --gtest_filter='BackgroundJob*:OpenCommand*:LiveWindow.*:LiveStatus.*:LimitsWindow.*:AnomalyIndex.*'
