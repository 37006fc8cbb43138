dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)"
[ -d "$dir" ] || exit 0
td=$(mktemp -d 2>/dev/null) || exit 0
[ -n "$td" ] && [ -d "$td" ] || exit 0
trap 'rm -rf "$td"' EXIT
: > "$td/tree"; : > "$td/args"; : > "$td/hops"; : > "$td/live"; : > "$td/map"; : > "$td/records"
# One process listing where ps pads the bare name to a fixed width (a name may hold blanks), split
# into the tree and the command lines; two listings where ps knows no widths. It ends by noting
# the time: the panes are listed and captured after it.
ps -eo pid=,ppid=,ucomm:64=,args= 2>/dev/null | LC_ALL=C awk -v T="$td/tree" -v A="$td/args" '
match($0, /^ *[0-9]+ +[0-9]+ /) {
  split(substr($0, 1, RLENGTH), w, " "); n = substr($0, RLENGTH + 1, 64); sub(/ +$/, "", n)
  print w[1], w[2], n > T; print w[1], substr($0, RLENGTH + 66) > A
}
END { srand(); print srand() > (T ".now") }'
if [ ! -s "$td/tree" ]; then
  ps -eo pid=,ppid=,ucomm= > "$td/tree" 2>/dev/null || : > "$td/tree"
  ps -eo pid=,args= > "$td/args" 2>/dev/null || : > "$td/args"
fi
export TD="$td"
