# Relays in local panes to another local user's tmux: outer socket|outer session|inner session.
idx=$NL
pl_index "$(pl_sockets)"
pl_table
pl_hop_lines | while read -r rpid rargs; do
  case "$rargs" in *ssh*@localhost*tmux*) ;; *) continue ;; esac
  pl_hop "$rargs"
  [ -n "$ie" ] || continue
  pl_pane_of "$rpid" 6 || continue
  printf "%s|%s\n" "$pane" "$ie"
done | sort -u
true
