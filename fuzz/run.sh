#!/bin/sh
# Builds the terminal engine's fuzz harness with clang (libFuzzer, ASan, UBSan) and runs it.
# Usage: fuzz/run.sh [seconds, default 600] [extra libFuzzer options...]
# New inputs go to build/fuzz/corpus; fuzz/corpus holds the small saved set the unit tests
# replay, so copy an input there (after fixing what it found) to keep it fixed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build/fuzz"
seconds=${1:-600}
[ $# -gt 0 ] && shift
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --parallel 3
mkdir -p "$build/corpus" "$build/artifacts"
exec "$build/TerminalFuzzer" -dict="$here/terminal.dict" -max_total_time="$seconds" \
    -max_len=4096 -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$@" \
    "$build/corpus" "$here/corpus"
