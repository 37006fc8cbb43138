# Runs the command "$1" in a process group of its own and ends the whole group when standard
# input closes (the client went or closed the channel) or a signal comes, so nothing the command
# started keeps running once the client has given up on it. The client never writes to standard
# input; it only holds it open. Holds no single quote: it travels between single quotes.
exec 3<&0
if command -v setsid >/dev/null 2>&1; then
  setsid sh -c "$1" </dev/null 3<&- &
  pl_end="-$!"
else
  sh -c "$1" </dev/null 3<&- &
  pl_end=$!
fi
pl_command=$!
# Expanded now on purpose: the group is known already.
# shellcheck disable=SC2064
trap "kill -KILL $pl_end 2>/dev/null; exit 143" HUP INT TERM
{ while read -r _; do :; done; kill -KILL "$pl_end"; } <&3 >/dev/null 2>&1 &
pl_watch=$!
exec 3<&-
wait "$pl_command"
pl_status=$?
kill "$pl_watch" 2>/dev/null
exit "$pl_status"
