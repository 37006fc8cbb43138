#!/usr/bin/env bash
# Builds the Debian package: a Release build without tests or benchmarks in build/package, then
# CPack's DEB generator. Prints the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/package
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DPELICARTE_BUILD_TESTS=OFF -DPELICARTE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${PELICARTE_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/pelicarte_*.deb
