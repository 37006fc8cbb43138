# The commands' shell of one connection, which sh reads from its standard input after a line that
# sets pl_marker (random, never on a command line). Each command then comes as one line, "pl_run
# '<its text>'", and only once the one before has ended: it runs in a subshell of its own, which
# starts no program, with an empty standard input and its standard error in its output, and its
# output is followed by the marker, a blank, its exit status and a line feed. The end of standard
# input, or anything on it, while a command runs means the client gave up on it: everything the
# shell started ends, and so does the shell. So does a TERM or HUP signal.
#
# sshd starts each channel's command as the leader of a session and process group of its own, so
# that group is the shell's alone; elsewhere only the command's own subshell is ended.
exec 3<&0
pl_group=
[ -r /proc/$$/stat ] && read -r _ _ _ _ pl_group _ </proc/$$/stat
pl_end=
[ "$pl_group" = $$ ] && pl_end=-$$
# A private folder for the commands' scratch files, made once for the shell's life: a command that
# finds PL_TD set works there instead of making and removing a folder of its own. The sweeps keep
# every moved pane's capture there, so it goes on a memory file system where the server has one:
# the user's runtime folder when it is theirs alone (owned, mode 0700, no ACL), else /dev/shm when
# it keeps others from moving what it holds (sticky), else where mktemp makes folders. A memory
# file system with less than 256 MiB free is passed over, since a write the captures cannot finish
# there would cut a sweep short.
pl_roomy() {
  pl_kb=$(df -Pk -- "$1" 2>/dev/null </dev/null | awk 'NR == 2 { print $4 }')
  case "$pl_kb" in ''|*[!0-9]*) false;; *) [ "$pl_kb" -ge 262144 ];; esac
}
pl_tmp=
case "${XDG_RUNTIME_DIR-}" in
  /*) [ -d "$XDG_RUNTIME_DIR" ] && [ ! -L "$XDG_RUNTIME_DIR" ] && [ -O "$XDG_RUNTIME_DIR" ] &&
        case $(ls -ld -- "$XDG_RUNTIME_DIR" 2>/dev/null) in "drwx------ "*|"drwx------."*) true;; *) false;; esac &&
        pl_roomy "$XDG_RUNTIME_DIR" && pl_tmp=$XDG_RUNTIME_DIR;;
esac
[ -z "$pl_tmp" ] && [ -d /dev/shm ] && [ -k /dev/shm ] && [ -w /dev/shm ] && pl_roomy /dev/shm && pl_tmp=/dev/shm
PL_TD=
[ -n "$pl_tmp" ] && PL_TD=$(mktemp -d "$pl_tmp/pl.XXXXXXXXXX" 2>/dev/null)
[ -n "$PL_TD" ] || PL_TD=$(mktemp -d 2>/dev/null) || PL_TD=
unset pl_tmp pl_kb
unset -f pl_roomy
[ -n "$PL_TD" ] && trap 'rm -rf "$PL_TD"' EXIT
pl_run() {
  (unset pl_marker pl_end pl_group; eval "$1") </dev/null 3<&- 2>&1 &
  pl_job=$!
  # Its scratch folder goes first: a KILL leaves no trap to remove it.
  { read -r _; rm -rf "$PL_TD"; kill -KILL ${pl_end:-$pl_job}; kill -KILL $$; } <&3 >/dev/null 2>&1 &
  pl_watch=$!
  wait "$pl_job"
  pl_status=$?
  # KILL: a TERM that comes before the watcher has let go of the shell's trap is lost on it.
  kill -KILL "$pl_watch" 2>/dev/null
  wait "$pl_watch" 2>/dev/null
  printf '%s %s\n' "$pl_marker" "$pl_status"
}
# Expanded when the signal comes, so the running command's subshell is known. The scratch folder
# goes first, as the KILL of the shell's own group leaves no trap to remove it.
# shellcheck disable=SC2016
trap '[ -z "$PL_TD" ] || rm -rf "$PL_TD"; kill -KILL ${pl_end:-${pl_job:-$$}} 2>/dev/null; exit 143' HUP TERM
printf '%s %s\n' "$pl_marker" 0
