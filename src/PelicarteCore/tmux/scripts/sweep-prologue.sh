[ -d "$dir" ] || exit 0
# The private folder of the shell that runs the commands when there is one: what the sweep before
# left there is emptied, since making and removing a folder of its own cost two programs a sweep,
# but for the process table that the sweeps and discovery rounds there share.
# The captures the sweeps there keep for the next one's changes stay in a folder of their own.
held=
if [ -n "${PL_TD-}" ] && [ -d "$PL_TD" ]; then
  td=$PL_TD
  for f in "$td"/*; do
    case "${f##*/}" in tree|args|hoplines|table) ;; *) [ -f "$f" ] && : > "$f" ;; esac
  done
  { [ -d "$td/kept" ] || mkdir -m 700 "$td/kept" 2>/dev/null; } && held=1
else
  td=$(mktemp -d 2>/dev/null) || exit 0
  [ -n "$td" ] && [ -d "$td" ] || exit 0
  trap 'rm -rf "$td"' EXIT
fi
: > "$td/hops"; : > "$td/live"; : > "$td/map"; : > "$td/records"; : > "$td/chunks"
US=$(printf "\037")
# Every socket's listing goes to one awk after a line of the private folder's name and the socket,
# which no pane can print, and before one of its tmux's version: it keeps the active pane of each
# session's active window, notes the time (the panes are captured after it) and prints what every
# pane runs, each one's process and foreground command, as a checksum. A caller that last saw the
# same from a sweep that read the process table sends it back, and the table is not read again:
# its liveness and process trees stand as they were. Reading it dominated a sweep.
mark="pl-${td##*/}"
walked=$(for s in "$dir"/*; do
  [ -e "$s" ] || continue
  printf "%s %s\n" "$mark" "${s##*/}"
  tmux -u -L "${s##*/}" list-panes -a -F "#{window_active}#{pane_active}$US#{session_id}$US#{session_name}$US#{pane_pid}$US#{pane_current_command}$US#{alternate_on}$US#{pid}.#{session_id}.#{pane_id}.#{window_activity}.#{pane_width}.#{pane_height}.#{history_size}$US#{=256:pane_title}" \; display-message -p "$mark-v #{version}" 2>/dev/null
done | LC_ALL=C awk -F "$US" -v td="$td" -v mark="$mark " "$PL_SUM_AWK"'
  # Whether a tmux of version v waits between the files of one source-file (3.2 on), so that the
  # captures of its socket can run in one client.
  function joins(v,   w) {
    if (v !~ /^[0-9]+[.][0-9]+/) return 0
    split(v, w, "."); return w[1] + 0 > 3 || (w[1] + 0 == 3 && w[2] + 0 >= 2)
  }
  BEGIN { srand(); print srand() > (td "/tree.now"); vmark = substr(mark, 1, length(mark) - 1) "-v " }
  index($0, mark) == 1 {
    if (f != "") close(f)
    sock = substr($0, length(mark) + 1); f = index(sock, "/") ? "" : td "/panes_" sock
    next
  }
  index($0, vmark) == 1 {
    if (f != "" && joins(substr($0, length(vmark) + 1))) print sock > (td "/joined")
    next
  }
  f != "" {
    print $4 > (td "/roots")
    panesum($4, $5)
  }
  f != "" && $1 == "11" { print > f }
  END { print panesums() }')
kept=""
[ "$walked" = "${PL_WALKED-}" ] && kept=1
# The process table, read for every pane's process, is kept in the folder for the discovery
# rounds that follow there.
if [ -z "$kept" ]; then
  read -r now < "$td/tree.now"
  pl_read_table "$td" "$walked $now"
fi
export TD="$td"
