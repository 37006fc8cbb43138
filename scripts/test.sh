#!/usr/bin/env bash
# Sets up, builds and runs every test through ctest. Extra arguments go to ctest (for example -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Debug
cd "$root/build/debug"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
