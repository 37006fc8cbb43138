#!/usr/bin/env bash
# The performance table in one run, each figure beside its anchor (xterm -e ssh -tt host tmux
# attach) and its goal, with the load average of its run: the key's way to the pixels at a
# person's pace, fresh and after rounds of the overview, the dashboard and a pane; the first state
# of every row after the app's start, the app's CPU and the server's beyond tmux at 100, 300 and
# 1,000 sessions; the programs the server starts in a minute; the memory the first overview keeps.
# Builds nothing: give it a Release build dir with the benchmarks on. Each run sets its server up
# on the shared cores and measures under the bench lock on the measuring cores (taken by the
# benchmark once its sessions are up); the runs' whole output stays in the folder printed first.
#
#   bench/performance-table.sh build/release [counts...]    (counts: 100 300 1000 unless given)
set -euo pipefail

build=${1:?usage: $0 RELEASE_BUILD_DIR [SESSION_COUNTS...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 300 1000)
app_bench=$build/bench/AppScaleBench
server_bench=$build/bench/ServerLoadBench
for bench in "$app_bench" "$server_bench"; do
    [ -x "$bench" ] || { echo "no $bench: build it first (Release, benchmarks on)" >&2; exit 1; }
done

lock=${PELICARTE_BENCH_LOCK:-/tmp/bench.lock}
measuring_cpus=${PELICARTE_BENCH_CPUS:-11-14}
setup_cpus=${SETUP_CPUS:-2-10}
out=$(mktemp -d /tmp/performance-table.XXXXXX)
echo "runs in $out" >&2

# One run: set up on the shared cores, measured under the lock on the measuring cores. Keeps its
# output and the load average at its end.
run() {
    local name=$1
    shift
    echo "$(date +%T) $name (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    PELICARTE_BENCH_LOCK=$lock PELICARTE_BENCH_CPUS=$measuring_cpus \
        taskset -c "$setup_cpus" "$@" >"$out/$name.out" 2>"$out/$name.err" ||
        echo "$name failed (exit $?), see $out/$name.err" >&2
    cut -d' ' -f1-3 /proc/loadavg >"$out/$name.load"
}

run typing "$app_bench" --typing-only
run anchor "$app_bench" --anchor-only
for n in "${counts[@]}"; do
    run "start-$n" "$app_bench" --start-only --sessions "$n"
    run "server-$n" "$server_bench" --benchmark_out="$out/server-$n.json" \
        --benchmark_out_format=json \
        "--benchmark_filter=^idleModel/sessions:$n/servers:1/terminals:0/system_ssh:0/"
done

load() { cat "$out/$1.load" 2>/dev/null || echo '?'; }

# A keystroke row of the typing run: "app (p90) ms | xterm (p90) ms | ratio (p90 ratio)".
typing_cells() {
    local section=$1 label=$2
    awk -v section="$section" -v label="$label" '
        $0 == section { inside = 1; next }
        $0 == "fresh" || $0 == "after the rounds" { inside = 0 }
        inside && index($0, label) == 1 {
            rest = substr($0, 46)
            split(rest, f)
            match(rest, /\(p90 [0-9.]+ \/ [0-9.]+/)
            split(substr(rest, RSTART + 5, RLENGTH - 5), p, " / ")
            pratio = p[2] > 0 ? p[1] / p[2] : 0
            printf "%.2f (%.2f) ms | %.2f (%.2f) ms, %s (p90 %.2fx)", f[1], p[1], f[2], p[2], f[3],
                pratio
            found = 1
        }
        END { if (!found) printf "- | -" }' "$out/typing.out"
}

# The mean of a row of the start or anchor runs ("app CPU, steady", ...), or "?".
mean_of() {
    awk -v label="$2" 'index($0, label) == 1 { split(substr($0, 46), f); print f[1]; found = 1 }
                       END { if (!found) print "?" }' "$out/$1.out" 2>/dev/null || echo '?'
}

# A counter of a server run, or "?".
counter() {
    python3 - "$out/server-$1.json" "$2" <<'EOF' 2>/dev/null || echo '?'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
print("%.2f" % runs[0][sys.argv[2]])
EOF
}

# "a / b / c" of one figure over the session counts, with the loads of their runs.
over_counts() {
    local figure=$1 kind=$2 values=() loads=()
    for n in "${counts[@]}"; do
        values+=("$($figure "$n")")
        loads+=("$(load "$kind-$n")")
    done
    local joined_values joined_loads
    joined_values=$(printf ' / %s' "${values[@]}")
    joined_loads=$(printf ' / %s' "${loads[@]}")
    echo "${joined_values:3} | ${joined_loads:3}"
}
first_states() { echo "$(mean_of "start-$1" "every row with a state") s"; }
screens_read() { echo "$(mean_of "start-$1" "... every row's screen read") s"; }
app_cpu() { echo "$(mean_of "start-$1" "app CPU, steady") %"; }
beyond_tmux() { echo "$(counter "$1" server_beyond_tmux_cpu_pct) %"; }

rss=$(sed -nE 's/^RSS after the first round against before it: ([-+0-9.]+ MiB).*/\1/p' \
    "$out/typing.out" | head -1)
counts_label=$(printf ' / %s' "${counts[@]}")
counts_label=${counts_label:3}
IFS='|' read -r states_values states_loads <<<"$(over_counts first_states start)"
IFS='|' read -r screens_values screens_loads <<<"$(over_counts screens_read start)"
IFS='|' read -r cpu_values cpu_loads <<<"$(over_counts app_cpu start)"
IFS='|' read -r server_values server_loads <<<"$(over_counts beyond_tmux server)"

cat <<EOF

| what | Pelicarte | anchor | goal | load (1, 5, 15 min) |
|---|---|---|---|---|
| key to pixels, typed at a person's pace (250-400 ms a key) into an agent's pane, median (p90), fresh | $(typing_cells fresh "keystroke to pixels") | <= 1.2x, median and p90 | $(load typing) |
| ... of it, key to the agent | $(typing_cells fresh "... key to the agent") | | |
| ... of it, agent's redraw to pixels | $(typing_cells fresh "... agent's redraw to pixels") | under 10 ms | |
| the same after 20 rounds of overview, dashboard and pane | $(typing_cells "after the rounds" "keystroke to pixels") | <= 1.2x, median and p90 | $(load typing) |
| ... of it, key to the agent | $(typing_cells "after the rounds" "... key to the agent") | | |
| ... of it, agent's redraw to pixels | $(typing_cells "after the rounds" "... agent's redraw to pixels") | under 10 ms | |
| every row with a state after the app's start, $counts_label sessions, all redrawing | ${states_values% } | - | < 2 s at 1,000 | ${states_loads} |
| ... every row's screen read (past the listing's first guess), $counts_label sessions | ${screens_values% } | - | | ${screens_loads} |
| app CPU steady, $counts_label sessions | ${cpu_values% } | one xterm $(mean_of anchor "xterm CPU, steady") % | < 1 % at 100, < 2 % at 1,000 | ${cpu_loads} ; xterm $(load anchor) |
| server CPU beyond tmux alone (sshd and all it starts, tmux's own extra work), $counts_label sessions | ${server_values% } | one xterm: $(mean_of anchor "server CPU while watching") % (sshd and tmux, tmux's drawing included) | < 1 % at 100, at most linear | ${server_loads} |
| program starts on the server, ${counts[0]} sessions, one minute | $(counter "${counts[0]}" server_programs_per_min) | 0 | - | $(load "server-${counts[0]}") |
| RSS after the first overview visit against before | ${rss:-?} | - | within 10 MiB | $(load typing) |
EOF
