#!/usr/bin/env bash
# Installs what is missing, builds Corvane and decodes the demo log: prints
# what the log held and writes samples/demo.csv beside it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/build/app/corvane-cli" "$root/samples/demo.kss"
"$root/build/app/corvane-cli" --csv "$root/samples/demo.csv" "$root/samples/demo.kss"
echo "wrote $root/samples/demo.csv"
