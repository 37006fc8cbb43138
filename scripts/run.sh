#!/usr/bin/env bash
# Sets up, builds (Release) and starts Pelicarte. Extra arguments go to the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release -DPELICARTE_BUILD_TESTS=OFF -DPELICARTE_BUILD_BENCHMARKS=OFF
exec "$root/build/release/src/PelicarteApp/pelicarte" "$@"
