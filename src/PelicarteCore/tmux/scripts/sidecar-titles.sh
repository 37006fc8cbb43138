# Session titles and Claude conversation ids, most reliable first: the reader keeps the first
# line per socket and session. A title that names the host says nothing; only this script needs
# the host's names. hostname prints the kernel's name and hostname -s cuts it at the first dot, so
# where /proc has that name no program is started for either.
# HOP_LINES holds what pl_hop_lines printed, idx and PL_TITLES what pl_index added of every
# socket, PL_SOCKETS those sockets, PL_TABLE the folder of the process table that pl_table took.
HL=
[ -r /proc/sys/kernel/hostname ] && read -r HL < /proc/sys/kernel/hostname
[ -n "$HL" ] || HL=$(hostname 2>/dev/null)
HS=${HL%%.*}

# 1. Sidecars of this user's own Claude processes.
pl_sidecar_titles "|"

# Steps 2 to 4 need a process whose command line may hold a relay or a user switch; most servers
# have none, and the pipes of those steps would start programs for nothing.
if [ -n "$HOP_LINES" ]; then
  # 2. Relays over ssh to another local user: one elevated program per user finds the sidecars
  # behind all of that user's inner sessions.
  relays=$(printf "%s\n" "$HOP_LINES" | while read -r rpid rargs; do
    case "$rargs" in *ssh*@localhost*tmux*) ;; *) continue ;; esac
    pl_hop "$rargs"
    [ -n "$iu" ] && [ -n "$is" ] && [ -n "$ie" ] || continue
    pl_pane_of "$rpid" 6 || continue
    printf "%s\t%s\t%s\t%s\n" "$iu" "$is" "$ie" "$pane"
  done | sort -u)
  users=$(printf "%s\n" "$relays" | cut -f1 | sort -u)
  reached=""
  for u in $users; do
    pl_reachable "$u" || continue
    reached="$reached $u "
    socks=$(printf "%s\n" "$relays" | awk -F "$T" -v u="$u" '$1 == u && $2 ~ /^[A-Za-z0-9._-]+$/ { print $2 }' | sort -u)
    # shellcheck disable=SC2016
    inner=$(sudo -n -H -u "$u" sh -c "$PL_LIB$NL"'idx=$NL; pl_index "$1"; pl_sidecar_titles ""' sh "$socks" 2>/dev/null)
    printf "%s\n" "$relays" | while IFS="$T" read -r ru rs re rpane; do
      [ "$ru" = "$u" ] || continue
      m=$(pl_first_after "$inner" "$rs|$re|")
      [ -n "$m" ] && printf "%s|%s|%s|%s\n" "$rpane" "${m%%|*}" "$u" "${m#*|}"
    done
  done

  # 3. su or sudo inside a pane: the switching process is an ancestor of the Claude process.
  switches=$(printf "%s\n" "$HOP_LINES" | while read -r spid sargs; do
    pl_is_switch "$sargs" || continue
    pl_switch_target "$sargs"
    case "$st" in ''|-*) continue ;; esac
    pl_pane_of "$spid" 8 || continue
    printf "%s\t%s\t%s\n" "$st" "$spid" "$pane"
  done | sort -u)
  for u in $(printf "%s\n" "$switches" | cut -f1 | sort -u); do
    pl_reachable "$u" || continue
    chains=$(sudo -n -H -u "$u" sh -c "$PL_LIB${NL}pl_sidecar_chains" sh 2>/dev/null)
    printf "%s\n" "$switches" | while IFS="$T" read -r su_ spid spane; do
      [ "$su_" = "$u" ] || continue
      m=$(pl_first_after "$chains" "$spid|")
      [ -n "$m" ] && printf "%s|%s|%s|%s\n" "$spane" "${m%%|*}" "$u" "${m#*|}"
    done | sort -u
  done

  # 4. The inner pane title of each relay.
  printf "%s\n" "$relays" | while IFS="$T" read -r u is_ ie_ rpane; do
    case "$reached" in *" $u "*) ;; *) continue ;; esac
    id=$(pl_session_id "$ie_" sudo -n -u "$u" tmux -u -L "$is_")
    t=$(sudo -n -u "$u" tmux -L "$is_" display-message -t "$id:" -p '#{=256:pane_title}' 2>/dev/null)
    case "$t" in ''|"$HS"|"$HL"|"$ie_") continue ;; esac
    printf "%s||%s\n" "$rpane" "$t"
  done
fi

# 5. Scrollback of sessions whose pane title says nothing (the agent has exited). A pane without
# history shows all it holds, so when tmux finds no line of a kind that can give a title on its
# screen, its capture could not give one either and is not taken. Each pane prints its state
# (server, session, pane, last output, size, history) after its answer; a caller that knows a
# state's answer sends it in PL_BOUND, and that pane prints "=" instead of being captured again:
# its history and screen are as they were. A pane whose last output fell in the second before its
# capture may have changed after it, so it prints no state.
# One awk reads PL_TITLES, the listing of every socket that pl_index made with PL_TITLE_FORMAT,
# each after a line "S<US>socket" (a listed line starts with a number). When every pane is
# answered without a capture, that is all: no private folder and no capture, as in most rounds.
# Otherwise the same awk, given a private folder, answers again and writes the captures of each
# socket as one tmux command file whose output comes back on one stream, each capture after a
# marker line named after the folder, so its name must need no quoting; one awk pass reads them
# all.
# Given no folder ($1) and marker ($2), it prints only when no pane needs a capture, and fails
# otherwise.
pl_scrollback_panes() {
  printf "%s" "$PL_TITLES" | LC_ALL=C awk -F "$US" -v us="$US" -v hs="$HS" -v hl="$HL" -v td="$1" -v mark="${2-}" -v bound=" ${PL_BOUND-} " -v now="$PL_TITLES_AT" '

    $1 == "S" { sock = $2; n++; next }
    $1 == "0" { next }
    {
      t = $5; for (i = 6; i <= NF; i++) t = t us $i
      if ((t != "" && t != hs && t != hl) || $2 !~ /^[$][0-9]+$/) next
      st = $3; gsub(/[^A-Za-z0-9.%_-]/, "_", st)
      split($3, w, "."); if (w[4] == "" || w[4] >= now) st = ""
      if (st != "" && index(bound, " " st " ")) { kept = kept sock us $4 us "=" us st "\n"; next }
      if (td == "") { capture = 1; exit }
      id = n "." NR
      printf "display-message -p \047%s %s\047\ncapture-pane -p -t \047%s\047 -S -\n", mark, id, $2 > (td "/captures_" n)
      print id us st us sock us $4 >> (td "/scrollbacks")
    }
    END { if (capture) exit 1; printf "%s", kept }'
}
# The captures go to a folder in the folder of the command's table (pl_table) where it has one,
# emptied first, since a folder of their own cost two programs a round.
if ! pl_scrollback_panes ""; then
  if [ -n "${PL_TABLE-}" ]; then
    td=$PL_TABLE/titles
    if [ -d "$td" ] || mkdir -m 700 "$td" 2>/dev/null; then
      for f in "$td"/*; do [ -f "$f" ] && : > "$f"; done
    else
      td=""
    fi
  else
    td=$(mktemp -d 2>/dev/null) || td=""
    [ -n "$td" ] && trap 'rm -rf "$td"' EXIT
  fi
  case "$td" in
    ''|*[!A-Za-z0-9/._-]*) ;;
    *)
      mark=${td%/titles}; mark="pl-${mark##*/}-s"
      pl_scrollback_panes "$td" "$mark"
      (IFS=$NL; set -f; n=0
      for sock in $PL_SOCKETS; do
        n=$((n + 1))
        [ -s "$td/captures_$n" ] && tmux -L "$sock" source-file "$td/captures_$n" >> "$td/out" 2> /dev/null < /dev/null
      done)
      [ -s "$td/scrollbacks" ] && [ -s "$td/out" ] && pl_scrollback_titles "$td" "$mark"
      ;;
  esac
fi
true
