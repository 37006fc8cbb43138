pl_enc() { printf "%s" "$1" | base64 | tr -d "\n"; }
pl_walk() {
  level="$1"; depth=0
  while [ -n "$level" ] && [ "$depth" -lt 12 ]; do
    depth=$((depth + 1)); next=""
    while read -r p pp nm; do
      case " $level " in *" $pp "*) ;; *) continue;; esac
      next="$next $p"
      case "${nm##*/}" in claude|codex|gemini|qwen|agy|node) live=1;; ssh|autossh) hop="$p";; esac
      [ -z "$2" ] && [ "$depth" -le 3 ] && tree="$tree $p"
    done < "$T"
    level="${next# }"
  done
}
live=""; hop=""
sid=$(tmux -u -L "$sock" list-sessions -F "#{session_id}:#{session_name}" 2>/dev/null | { while IFS= read -r l; do [ "${l#*:}" = "$session" ] && { printf %s "${l%%:*}"; exit; }; done; printf %s "\$"; })
pid=$(tmux -u -L "$sock" display-message -t "$sid:" -p "#{pane_pid}" 2>/dev/null)
case "$pid" in *[!0-9]*) pid="";; esac
tree="$pid"
if [ -n "$T" ] && [ -n "$pid" ]; then
  pl_walk "$pid"
  if [ -z "$live" ] && [ -n "$hop" ]; then
    line=$(ps -o args= -p "$hop" 2>/dev/null)
    case "$line" in
      *@localhost*)
        pl_hop "$line"
        if [ -n "$iu" ] && [ -n "$is" ] && [ -n "$ie" ] && sudo -n -u "$iu" true < /dev/null > /dev/null 2>&1; then
          ip=$(sudo -n -u "$iu" tmux -L "$is" display-message -t "=$ie:" -p "#{pane_pid}" 2>/dev/null < /dev/null)
          case "$ip" in *[!0-9]*) ip="";; esac
          if [ -n "$ip" ] && grep -q "^ *$ip " "$T"; then live=0; pl_walk "$ip" inner; fi
        fi;;
    esac
  fi
fi
title=$(tmux -u -L "$sock" display-message -t "$sid:" -p "#{=256:pane_title}" 2>/dev/null)
tl=$(tmux -u -L "$sock" capture-pane -t "$sid:" -p -S -200 2>/dev/null | base64 | tr -d "\n")
if [ -n "$tl" ]; then
  bot=$(tmux -u -L "$sock" capture-pane -t "$sid:" -p -e -S -8 2>/dev/null | base64 | tr -d "\n")
  cmd=$(tmux -u -L "$sock" display-message -t "$sid:" -p "#{pane_current_command}" 2>/dev/null)
  alt=$(tmux -u -L "$sock" display-message -t "$sid:" -p "#{alternate_on}" 2>/dev/null)
  args=""
  for p in $tree; do args="$args $(ps -o args= -p "$p" 2>/dev/null)"; done
  US=$(printf "\037")
  printf "%s$US%s$US%s$US%s$US%s$US%s$US%s$US%s$US%s\n" "$sock" "$session" "$(pl_enc "$title")" "$tl" "$bot" "$(pl_enc "$cmd")" "$(pl_enc "$args")" "$live" "$alt"
fi
true
