#!/usr/bin/env bash
# Runs test binaries of the Debug build three whole times in one process (--gtest_repeat=3) while
# stress-ng keeps every core busy, one binary at a time, and prints one line per binary: runs,
# tests passed of those run, and the mean one-minute load average during its run. A test that
# holds only on an idle machine, or only as the first run of its process, shows up here.
# Usage: load-check.sh [binary name...]   (default: every test binary in build/debug/tests)
# RUNS sets the repeat count (default 3); CPUS the stress workers (default: every core); LOGS the
# folder that keeps each binary's output (default: a new temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tests="$root/build/debug/tests"
runs=${RUNS:-3}
cpus=${CPUS:-$(nproc)}
logs=${LOGS:-$(mktemp -d)}
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    mapfile -t names < <(find "$tests" -maxdepth 1 -name '*_tests' -type f -executable \
        -printf '%f\n' | sort)
fi

stress=
sampler=
stop_load() {
    for pid in $sampler $stress; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    stress=
    sampler=
}
trap stop_load EXIT

printf '%-32s %5s %14s %9s\n' binary runs passed/total load
for name in "${names[@]}"; do
    log="$logs/$name.log"
    loads="$logs/$name.load"
    : >"$loads"
    stress-ng --cpu "$cpus" --timeout 3h --quiet &
    stress=$!
    (while true; do cut -d' ' -f1 /proc/loadavg >>"$loads"; sleep 5; done) &
    sampler=$!
    status=0
    "$tests/$name" --gtest_repeat="$runs" >"$log" 2>&1 || status=$?
    stop_load
    passed=$(grep -cE '^\[       OK \] .* \([0-9]+ ms\)$' "$log" || true)
    failed=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$log" || true)
    load=$(awk '{ sum += $1 } END { if (NR) printf "%.1f", sum / NR }' "$loads")
    printf '%-32s %5s %14s %9s%s\n' "$name" "$runs" "$passed/$((passed + failed))" "$load" \
        "$([ "$status" -eq 0 ] || echo "  (exit $status)")"
done
echo "logs: $logs"
