pl_agent_of() {
  if [ -r "/proc/$1/environ" ]; then
    tr "\000" "\n" 2>/dev/null < "/proc/$1/environ" | grep "^AGENT_ID=" | head -n 1 | cut -d= -f2-
  else
    ps eww -p "$1" -o args= 2>/dev/null | tr " " "\n" | grep "^AGENT_ID=" | head -n 1 | cut -d= -f2-
  fi
}
pl_pane_agent() {
  a=$(pl_agent_of "$1"); [ -n "$a" ] && { printf "%s" "$a"; return; }
  for c in $(pgrep -P "$1" 2>/dev/null); do
    a=$(pl_agent_of "$c"); [ -n "$a" ] && { printf "%s" "$a"; return; }
    for g in $(pgrep -P "$c" 2>/dev/null); do
      a=$(pl_agent_of "$g"); [ -n "$a" ] && { printf "%s" "$a"; return; }
    done
  done
}
dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)"
if [ -d "$dir" ]; then
  for s in "$dir"/*; do
    [ -e "$s" ] || continue
    sock=$(basename -- "$s")
    tmux -u -L "$sock" list-panes -a -F "#{pane_pid}|#{session_name}" 2>/dev/null | while IFS="|" read -r pid sess; do
      case "$pid" in ''|*[!0-9]*) continue;; esac
      a=$(pl_pane_agent "$pid")
      [ -n "$a" ] && printf "%s|%s|%s\n" "$sock" "$sess" "$a"
    done
  done
fi
true