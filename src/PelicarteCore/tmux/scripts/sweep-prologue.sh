dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)"
[ -d "$dir" ] || exit 0
td=$(mktemp -d 2>/dev/null) || exit 0
[ -n "$td" ] && [ -d "$td" ] || exit 0
trap 'rm -rf "$td"' EXIT
: > "$td/tree"; : > "$td/args"; : > "$td/hops"; : > "$td/live"; : > "$td/map"; : > "$td/records"
US=$(printf "\037")
# The time the panes are listed: they are listed and captured after it.
LC_ALL=C awk 'BEGIN { srand(); print srand() }' > "$td/tree.now"
for s in "$dir"/*; do
  [ -e "$s" ] || continue
  sock=${s##*/}
  tmux -u -L "$sock" list-panes -a -F "#{window_active}#{pane_active}$US#{session_id}$US#{session_name}$US#{pane_pid}$US#{pane_current_command}$US#{alternate_on}$US#{pid}.#{session_id}.#{pane_id}.#{window_activity}.#{pane_width}.#{pane_height}.#{history_size}$US#{pane_title}" 2>/dev/null | grep "^11$US" > "$td/panes_$sock"
done
# What the panes run: each one's process and foreground command. A caller that last saw the same
# from a sweep that read the process table sends it back, and the table is not read again: its
# liveness and process trees stand as they were. Reading it dominated a sweep.
walked=$(cut -d "$US" -f 4,5 "$td"/panes_* 2>/dev/null | cksum)
kept=""
[ "$walked" = "${PL_WALKED-}" ] && kept=1
# One process listing where ps pads the bare name to a fixed width (a name may hold blanks), split
# into the tree and the command lines; two listings where ps knows no widths.
if [ -z "$kept" ]; then
  ps -eo pid=,ppid=,ucomm:64=,args= 2>/dev/null | LC_ALL=C awk -v T="$td/tree" -v A="$td/args" '
  match($0, /^ *[0-9]+ +[0-9]+ /) {
    split(substr($0, 1, RLENGTH), w, " "); n = substr($0, RLENGTH + 1, 64); sub(/ +$/, "", n)
    print w[1], w[2], n > T; print w[1], substr($0, RLENGTH + 66) > A
  }'
  if [ ! -s "$td/tree" ]; then
    ps -eo pid=,ppid=,ucomm= > "$td/tree" 2>/dev/null || : > "$td/tree"
    ps -eo pid=,args= > "$td/args" 2>/dev/null || : > "$td/args"
  fi
fi
export TD="$td"
