#!/usr/bin/env bash
# Builds the Debian package of Corvane in build-package/ (Release, with the
# window, without tests and benchmarks) and prints the package's path.
# Install it with: sudo apt-get install ./build-package/corvane_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-package"
# What the build needs, and dpkg-shlibdeps (dpkg-dev, file) for the
# package's dependencies.
"$root/scripts/install-deps.sh" build-essential cmake pkg-config qt6-base-dev qt6-svg-dev \
  libqcustomplot-dev libqcustomplot2.1-qt6 dpkg-dev file

log="$build.log"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_UI=ON \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build "$build" -j "$(nproc)" >> "$log" 2>&1 || { cat "$log"; exit 1; }
# One package in the folder, so that the install command's pattern names it.
rm -f "$build"/corvane_*.deb
(cd "$build" && cpack -G DEB) >> "$log" 2>&1 || { cat "$log"; exit 1; }
packages=("$build"/corvane_*.deb)
[ -f "${packages[0]}" ] || { echo "package.sh: cpack made no package (see $log)" >&2; exit 1; }
echo "${packages[0]}"
