dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)"
[ -d "$dir" ] || exit 0
td=$(mktemp -d 2>/dev/null) || exit 0
[ -n "$td" ] && [ -d "$td" ] || exit 0
trap 'rm -rf "$td"' EXIT
: > "$td/tree"; : > "$td/args"; : > "$td/hops"; : > "$td/live"; : > "$td/map"; : > "$td/records"
ps -eo pid=,ppid=,ucomm= > "$td/tree" 2>/dev/null || : > "$td/tree"
ps -eo pid=,args= > "$td/args" 2>/dev/null || : > "$td/args"
export TD="$td"
