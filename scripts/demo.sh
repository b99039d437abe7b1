#!/usr/bin/env bash
# Installs what is missing, builds Corvane and opens the window on the demo
# log. Extra arguments are logs to open instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
[ $# -gt 0 ] || set -- "$root/samples/demo.kss"
exec "$root/build/app/corvane" "$@"
