#!/usr/bin/env bash
# Builds test binaries with AddressSanitizer and UndefinedBehaviorSanitizer (Debug) into
# build/sanitize and runs their tests there through ctest. Any report fails the run; the files in
# scripts/sanitizer-suppressions name the only reports let through, each shown to come from a
# library we use (and the web engine's suites run without the new/delete size check, for the
# reason tests/CMakeLists.txt gives). An integration binary is one test entry there, run whole in one process.
# Usage: sanitize.sh [--all | test target...]
#   (default: the engine's, the core's and dictation's tests; --all builds everything and runs
#   every test entry)
# JOBS sets the build's parallelism (default: every core); CTEST_JOBS the test processes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/sanitize"
supp="$root/scripts/sanitizer-suppressions"
all=false
if [ "${1:-}" = "--all" ]; then
    all=true
    shift
fi
targets=("$@")
if [ "$all" = false ] && [ ${#targets[@]} -eq 0 ]; then
    targets=(Kestrix_unit_tests Kestrix_integration_tests PelicarteCore_unit_tests
             PelicarteCore_integration_tests DictationKit_unit_tests DictationKit_integration_tests)
fi

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELICARTE_SANITIZE=ON \
    -DPELICARTE_BUILD_BENCHMARKS=OFF >/dev/null
if [ "$all" = true ]; then
    cmake --build "$dir" --parallel "${JOBS:-$(nproc)}"
else
    cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

cd "$dir"
# The memory bounds of the reply ceiling are measured in the normal build: the sanitizer's
# quarantine and redzones add their own growth to the peak. (The core's integration binary, which
# holds that test, sets no filter of its own.)
export GTEST_FILTER='-*TmuxReplyCeiling.AHugeOrEndlessListingEndsAtTheCeiling*'
run_tests=(ctest --output-on-failure --parallel "${CTEST_JOBS:-$(nproc)}" --timeout 900)
if [ "$all" = true ]; then
    "${run_tests[@]}"
    exit
fi
# ctest knows the tests of every binary, built or not: run only those of the built targets, by
# their numbers.
numbers=$(ctest --show-only=json-v1 | python3 -c '
import json, os, sys
targets = set(sys.argv[1:])
tests = json.load(sys.stdin)["tests"]
print(",".join(str(i + 1) for i, test in enumerate(tests)
               if os.path.basename(test.get("command", [""])[0]) in targets))
' "${targets[@]}")
if [ -z "$numbers" ]; then
    echo "no tests found for: ${targets[*]}" >&2
    exit 1
fi
"${run_tests[@]}" -I "0,0,0,$numbers"
