[ -d "$dir" ] || exit 0
# The private folder of the shell that runs the commands when there is one: what the sweep before
# left there is emptied, since making and removing a folder of its own cost two programs a sweep.
if [ -n "${PL_TD-}" ] && [ -d "$PL_TD" ]; then
  td=$PL_TD
  for f in "$td"/*; do [ -f "$f" ] && : > "$f"; done
else
  td=$(mktemp -d 2>/dev/null) || exit 0
  [ -n "$td" ] && [ -d "$td" ] || exit 0
  trap 'rm -rf "$td"' EXIT
fi
: > "$td/tree"; : > "$td/args"; : > "$td/hops"; : > "$td/live"; : > "$td/map"; : > "$td/records"; : > "$td/chunks"
US=$(printf "\037")
# Every socket's listing goes to one awk after a line of the private folder's name and the socket,
# which no pane can print: it keeps the active pane of each session's active window, notes the
# time (the panes are captured after it) and prints what the panes run, each one's process and
# foreground command, as a checksum. A caller that last saw the same from a sweep that read the
# process table sends it back, and the table is not read again: its liveness and process trees
# stand as they were. Reading it dominated a sweep.
mark="pl-${td##*/}"
walked=$(for s in "$dir"/*; do
  [ -e "$s" ] || continue
  printf "%s %s\n" "$mark" "${s##*/}"
  tmux -u -L "${s##*/}" list-panes -a -F "#{window_active}#{pane_active}$US#{session_id}$US#{session_name}$US#{pane_pid}$US#{pane_current_command}$US#{alternate_on}$US#{pid}.#{session_id}.#{pane_id}.#{window_activity}.#{pane_width}.#{pane_height}.#{history_size}$US#{=256:pane_title}" 2>/dev/null
done | LC_ALL=C awk -F "$US" -v td="$td" -v mark="$mark " '
  BEGIN { srand(); print srand() > (td "/tree.now"); for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i }
  index($0, mark) == 1 {
    if (f != "") close(f)
    f = substr($0, length(mark) + 1); f = index(f, "/") ? "" : td "/panes_" f
    next
  }
  f != "" && $1 == "11" {
    print > f
    print $4 > (td "/roots")
    s = $4 FS $5 "\n"; n = length(s)
    for (i = 1; i <= n; i++) h = (h * 31 + ord[substr(s, i, 1)]) % 2147483629
    size += n
  }
  END { print h + 0, size + 0 }')
kept=""
[ "$walked" = "${PL_WALKED-}" ] && kept=1
# The tree and the command lines from /proc where it has them and awk keeps their NULs, since ps
# with command lines was most of what a sweep that reads the table cost; else one process listing
# where ps pads the bare name to a fixed width (a name may hold blanks), split into the two; two
# listings where ps knows no widths. From /proc only the processes below the panes (roots holds
# their processes) have their command lines read, since those of every other process on a busy
# server were most of that reading, and only theirs are shown or looked into.
if [ -z "$kept" ]; then
  if [ -r /proc/self/cmdline ]; then
    case "${LC_ALL:-${LC_CTYPE:-${LANG-}}}" in *[Uu][Tt][Ff]-8*|*[Uu][Tt][Ff]8*) u=1 ;; *) u= ;; esac
    set -- /proc/[0-9]*
    PL_STATS="$*" LC_ALL=C awk -v T="$td/tree" -v A="$td/args" -v R="$td/roots" -v u="$u" "$PL_PROC_AWK"'
      function row(p, pp, n) { print p, pp, n > T; order[++rows] = p; name[p] = n; state[p] = pstate; kids[pp] = kids[pp] " " p }
      function below(p,   c, k, i) {
        if (p in shown) return
        shown[p] = 1; c = split(kids[p], k, " ")
        for (i = 1; i <= c; i++) below(k[i])
      }
      BEGIN {
        if (!nulsafe()) exit
        proctable(ENVIRON["PL_STATS"])
        while ((getline p < R) > 0) if (p in name) below(p)
        for (i = 1; i <= rows; i++) {
          p = order[i]; pstate = state[p]
          if (p in shown) print p, psargs(p, name[p], u) > A
        }
      }'
  fi
  [ -s "$td/tree" ] || ps -eo pid=,ppid=,ucomm:64=,args= 2>/dev/null | LC_ALL=C awk -v T="$td/tree" -v A="$td/args" '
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
