#!/usr/bin/env bash
# Sets up, builds and runs every test through ctest. Extra arguments go to ctest (for example -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Debug
cd "$root/build/debug"
# A test that fails is run once more before it counts: some window tests still lose the window
# manager's activation when every core is busy, and that is mended test by test.
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2 "$@"
