# The conversation files that Codex, Gemini, Qwen and Antigravity agents hold open, per pane.
# Each pane's lines carry its state (server, pane, process, foreground command): a pane walked
# prints "socket<US>session<US><US>state" and one line per file with "agent|id|path|" as its third
# field; a pane whose state the caller sends in PL_BOUND prints "=" there instead of being walked,
# since its processes, and so their open files, are most likely those of that run. A state with
# other characters cannot travel back, so that pane's files come as plain lines. Without a pane to
# walk, the process table is not read at all. idx holds what pl_index added of every socket, each
# pane with its folder and state.
[ "$idx" = "$NL" ] && exit 0

# Whether the caller sent the state of the pane that pane() last read; a state with other
# characters is never sent.
PL_BOUND_AWK="$PL_PANE_AWK"'
function bound() { return state !~ /[^A-Za-z0-9.%_-]/ && index(ENVIRON["PL_BOUND"], " " state " ") }'
# The panes to walk, as "pid|socket<US>session<US>state": one awk, since a shell loop reads the
# index a byte at a time. When the caller sent every pane's state, the same awk prints the answer
# after a line "=", and neither the walk nor the awk that joins its files to the panes starts.
walk=$(printf "%s" "${idx#"$NL"}" | PL_BOUND=" ${PL_BOUND-} " LC_ALL=C awk -v us="$US" "$PL_BOUND_AWK"'
  !pane($0) { next }
  !bound() { print pid "|" sock us sess us state; walked = 1; next }
  { kept = kept sock us sess us "=" us state "\n" }
  END { if (!walked) printf "=\n%s", kept }')
# The answer of every pane, the files of those walked joined to them.
pl_walked_files() {
  {
    printf "%s\n" "$walk" | pl_candidates | pl_open_files
    printf "%s\n%s" "$US" "${idx#"$NL"}"
  } | PL_BOUND=" ${PL_BOUND-} " LC_ALL=C awk -v us="$US" "$PL_BOUND_AWK"'
  part == 0 {
    if ($0 == us) { part = 1; next }
    key = $0; getline row
    split(row, f, "\t"); t = index(row, "\t"); r = substr(row, t + 1); path = substr(r, index(r, "\t") + 1)
    if (path != "") files[key] = files[key] "\n" f[1] "|" f[2] "|" path "|"
    next
  }
  pane($0) {
    key = sock us sess us state
    if (bound()) { print sock us sess us "=" us state; next }
    plain = state ~ /[^A-Za-z0-9.%_-]/
    if (!plain) print sock us sess us us state
    m = split(substr(files[key], 2), file, "\n")
    for (i = 1; i <= m; i++) {
      if (plain) print sock "|" sess "|" file[i]
      else print sock us sess us file[i] us state
    }
  }'
}
case "$walk" in
  =) ;;
  "=$NL"*) printf "%s\n" "${walk#"=$NL"}" ;;
  *) pl_walked_files ;;
esac

# Agents behind a relay or a user switch (HOP_LINES holds what pl_hop_lines printed), read as
# their user; most servers have none, and the pipes below would start programs for nothing.
[ -n "$HOP_LINES" ] || exit 0
triples=$(printf "%s\n" "$HOP_LINES" | while read -r rpid rargs; do
  target=""
  case "$rargs" in *ssh*@localhost*tmux*) pl_hop "$rargs"; target=$iu ;; esac
  if [ -z "$target" ] && pl_is_switch "$rargs"; then
    pl_switch_target "$rargs"; target=$st
  fi
  case "$target" in ''|-*) continue ;; esac
  pl_pane_of "$rpid" 8 || continue
  printf "%s\t%s\t%s\n" "$target" "$rpid" "${pane%"$US"*}"
done | sort -u)
for u in $(printf "%s\n" "$triples" | cut -f1 | sort -u); do
  pl_reachable "$u" || continue
  printf "%s\n" "$triples" | while IFS="$T" read -r tu tpid tpane; do
    [ "$tu" = "$u" ] || continue
    # shellcheck disable=SC2016
    sudo -n -H -u "$u" sh -c "$PL_LIB$NL"'pl_agent_files "$1"' sh "$tpid" 2>/dev/null |
      while IFS= read -r row; do
        a=${row%%"$T"*}; r=${row#*"$T"}; sid=${r%%"$T"*}; path=${r#*"$T"}
        [ -n "$path" ] && printf "%s|%s|%s|%s|%s\n" "$tpane" "$a" "$sid" "$path" "$u"
      done
  done
done
true
