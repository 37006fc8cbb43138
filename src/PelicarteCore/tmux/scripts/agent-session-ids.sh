# The conversation files that Codex, Gemini, Qwen and Antigravity agents hold open, per pane.
idx=$NL
pl_index "$(pl_sockets)"
[ "$idx" = "$NL" ] && exit 0
PL_PS=$(ps -eo pid=,ppid=,comm= 2>/dev/null)

pl_rows() {
  while IFS= read -r row; do
    a=${row%%"$T"*}; r=${row#*"$T"}; sid=${r%%"$T"*}; path=${r#*"$T"}
    [ -n "$path" ] && printf "%s|%s|%s|%s|%s\n" "$1" "$a" "$sid" "$path" "$2"
  done
}

# This user's agents.
printf "%s" "${idx#"$NL"}" | pl_candidates | pl_open_files | while IFS= read -r pane && IFS= read -r row; do
  printf "%s\n" "$row" | pl_rows "$pane" ""
done

# Agents behind a relay or a user switch, read as their user; most servers have none, and the
# pipes below would start programs for nothing.
HOP_LINES=$(pl_hop_lines)
[ -n "$HOP_LINES" ] || exit 0
triples=$(printf "%s\n" "$HOP_LINES" | while read -r rpid rargs; do
  target=""
  case "$rargs" in *ssh*@localhost*tmux*) pl_hop "$rargs"; target=$iu ;; esac
  if [ -z "$target" ] && pl_is_switch "$rargs"; then
    pl_switch_target "$rargs"; target=$st
  fi
  case "$target" in ''|-*) continue ;; esac
  pl_pane_of "$rpid" 8 || continue
  printf "%s\t%s\t%s\n" "$target" "$rpid" "$pane"
done | sort -u)
for u in $(printf "%s\n" "$triples" | cut -f1 | sort -u); do
  pl_reachable "$u" || continue
  printf "%s\n" "$triples" | while IFS="$T" read -r tu tpid tpane; do
    [ "$tu" = "$u" ] || continue
    # shellcheck disable=SC2016
    sudo -n -H -u "$u" sh -c "$PL_LIB$NL"'PL_PS=$(ps -eo pid=,ppid=,comm= 2>/dev/null); pl_agent_files "$1"' sh "$tpid" 2>/dev/null |
      pl_rows "$tpane" "$u"
  done
done
true
