# Runs the command "$2" ("$1" is plain), or the script whose Base64 text "$2" is ("$1" is base64,
# decoded here, so that no second shell starts for it and no command line shows its text), and
# ends all it started when standard input closes (the client went or closed the channel) or a
# signal comes, so nothing of it keeps running once the client has given up on it. The client
# never writes to standard input; it only holds it open. Holds no single quote: it travels
# between single quotes.
#
# sshd starts each channel's command as the leader of a session and process group of its own, so
# that group is the command's alone; elsewhere setsid makes one. The command runs in a subshell,
# which starts no program of its own.
pl_command=$2
[ "$1" = base64 ] && pl_command=$(printf %s "$2" | base64 -d 2>/dev/null)
pl_group=
[ -r /proc/$$/stat ] && read -r _ _ _ _ pl_group _ </proc/$$/stat
exec 3<&0
if [ "$pl_group" = $$ ]; then
  (set --; eval "$pl_command") </dev/null 3<&- &
  pl_end=-$$
elif command -v setsid >/dev/null 2>&1; then
  setsid sh -c "$pl_command" </dev/null 3<&- &
  pl_end="-$!"
else
  (set --; eval "$pl_command") </dev/null 3<&- &
  pl_end=$!
fi
pl_running=$!
# Expanded now on purpose: the group is known already.
# shellcheck disable=SC2064
trap "kill -KILL $pl_end 2>/dev/null; exit 143" HUP INT TERM
{ while read -r _; do :; done; kill -KILL "$pl_end"; } <&3 >/dev/null 2>&1 &
pl_watch=$!
exec 3<&-
wait "$pl_running"
pl_status=$?
kill "$pl_watch" 2>/dev/null
exit "$pl_status"
