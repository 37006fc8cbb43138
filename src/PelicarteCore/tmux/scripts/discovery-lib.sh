# Shared by the discovery scripts, and sent whole into the programs that run as another user.
T=$(printf "\t")
US=$(printf "\037")
NL="
"
HS=$(hostname -s 2>/dev/null)
HL=$(hostname 2>/dev/null)

# Claude's per-process sidecars: "pid<TAB>conversation id<TAB>name" for each file with a pid and
# a name or an id.
PL_READER='import json,sys
for p in sys.argv[1:]:
    try:
        d=json.load(open(p)); pid=str(d.get("pid","")); sid=str(d.get("sessionId","")); n=d.get("name","") or ""
        if pid and (n or sid): print("\t".join([pid, sid, n]))
    except Exception:
        pass'
pl_sidecars() {
  set -- "$HOME"/.claude/sessions/*.json
  [ -e "$1" ] || return 0
  command -v python3 >/dev/null 2>&1 || return 0
  python3 -c "$PL_READER" "$@" 2>/dev/null
}

# The sockets of this user, one a line.
pl_sockets() {
  _d="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)"
  [ -d "$_d" ] || return 0
  for _s in "$_d"/*; do
    [ -e "$_s" ] && printf "%s\n" "${_s##*/}"
  done
}

# Adds "pid|socket|session" for every pane of the sockets named one a line in $1 to idx, which
# starts and ends with a line feed.
pl_index() {
  _old=$IFS; IFS=$NL; set -f
  for _s in $1; do
    _b=$(tmux -u -L "$_s" list-panes -a -F "#{pane_pid}|$_s|#{session_name}" 2>/dev/null)
    [ -n "$_b" ] && idx="$idx$_b$NL"
  done
  IFS=$_old; set +f
}

# Walks up from pid $1, checking it and at most $2 - 1 ancestors; sets pane to the
# "socket|session" of the first one that is a pane's process.
pl_pane_of() {
  _cur=$1; _n=0; pane=""
  case "$_cur" in ''|*[!0-9]*) return 1 ;; esac
  while [ "$_n" -lt "$2" ]; do
    case "$idx" in
      *"$NL$_cur|"*) pane=${idx#*"$NL$_cur|"}; pane=${pane%%"$NL"*}; return 0 ;;
    esac
    _cur=$(ps -o ppid= -p "$_cur" 2>/dev/null | tr -d " ")
    case "$_cur" in ''|0|1) return 1 ;; esac
    _n=$((_n + 1))
  done
  return 1
}

# "socket|session|id<$1>|name" for every sidecar whose process runs in a pane of idx.
pl_sidecar_titles() {
  pl_sidecars | while IFS= read -r _l; do
    _pid=${_l%%"$T"*}; _r=${_l#*"$T"}; _sid=${_r%%"$T"*}; _name=${_r#*"$T"}
    pl_pane_of "$_pid" 10 && printf "%s|%s%s|%s\n" "$pane" "$_sid" "$1" "$_name"
  done
}

# "pid|id|name" for every sidecar's process and its ancestors, at most 12 entries each.
pl_sidecar_chains() {
  pl_sidecars | while IFS= read -r _l; do
    _c=${_l%%"$T"*}; _r=${_l#*"$T"}; _sid=${_r%%"$T"*}; _name=${_r#*"$T"}
    _k=0
    while [ "$_k" -lt 12 ]; do
      case "$_c" in ''|0|*[!0-9]*) break ;; esac
      printf "%s|%s|%s\n" "$_c" "$_sid" "$_name"
      _c=$(ps -o ppid= -p "$_c" 2>/dev/null | tr -d " ")
      _k=$((_k + 1))
    done
  done
}

# The target of a user switch (su or sudo) in the command line $1, in st.
pl_switch_target() {
  st=$(printf "%s\n" "$1" | sed -nE 's/.*su -l? ([a-zA-Z0-9._-]+).*/\1/p' | head -n 1)
  [ -n "$st" ] || st=$(printf "%s\n" "$1" | sed -nE 's/.*sudo -n?i?u ([a-zA-Z0-9._-]+).*/\1/p' | head -n 1)
}

pl_is_switch() {
  case "$1" in
    *"su - "*|*"su -l "*|*"sudo -u "*|*"sudo -iu "*|*"sudo -niu "*) return 0 ;;
  esac
  return 1
}

# A user sudo reaches without a password.
pl_reachable() {
  case "$1" in ''|-*) return 1 ;; esac
  sudo -n -u "$1" true >/dev/null 2>&1
}

# The first line of $1 that starts with $2, without that start.
pl_first_after() {
  printf "%s\n" "$1" | while IFS= read -r _l; do
    case "$_l" in "$2"*) printf "%s" "${_l#"$2"}"; break ;; esac
  done
}

# For each line "pid|key" on stdin, "pid<TAB>key" of every process below that pid (and itself),
# from the snapshot in PL_PS, whose name is an agent's; a breadth-first walk of at most 400
# steps from each pid. One pass for every pane, since a program start per pane dominates a
# server with many sessions.
pl_candidates() {
  PL_PS="$PL_PS" awk '
    BEGIN {
      rows = split(ENVIRON["PL_PS"], row, "\n")
      for (r = 1; r <= rows; r++) {
        split(row[r], f); kids[f[2]] = kids[f[2]] " " f[1]; c = f[3]; sub(/.*\//, "", c); name[f[1]] = c
      }
    }
    {
      root = $0; sub(/\|.*/, "", root); key = substr($0, length(root) + 2)
      split("", q); split("", seen)
      q[1] = root; seen[root] = 1; h = 1; t = 1; steps = 0
      while (h <= t && steps < 400) {
        p = q[h++]; steps++
        if (name[p] ~ /^(codex|gemini|qwen|agy|node)(-.*)?$/) print p "\t" key
        n = split(kids[p], a, " ")
        for (i = 1; i <= n; i++) if (!(a[i] in seen)) { seen[a[i]] = 1; q[++t] = a[i] }
      }
    }'
}

# "agent<TAB>id<TAB>path" for each conversation file process $1 holds open.
pl_open_files() {
  _pid=$1
  {
    if [ -d "/proc/$_pid/fd" ]; then
      for _f in /proc/"$_pid"/fd/*; do readlink "$_f" 2>/dev/null; done
    fi
    if command -v lsof >/dev/null 2>&1; then
      lsof -p "$_pid" -Fn 2>/dev/null | sed -n 's/^n//p'
    fi
  } | grep -E '/\.codex/sessions/.*rollout-.*\.jsonl$|/\.gemini/tmp/.*/chats/session-.*\.json|/\.gemini/antigravity-cli/brain/.*/\.system_generated/logs/transcript\.jsonl$' |
    sort -u | while IFS= read -r _p; do
      _b=${_p##*/}
      case "$_p" in
        */.codex/sessions/*)
          _a=codex
          # A UUID that ends the name wins over the looser pattern, which can split a UUID
          # whose first group is all digits.
          _i=$(printf "%s\n" "$_b" | sed -nE 's/^rollout-.*-([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})\.jsonl$/\1/p')
          [ -n "$_i" ] || _i=$(printf "%s\n" "$_b" | sed -nE 's/^rollout-[0-9T:-]*-([0-9a-fA-F-]+)\.jsonl$/\1/p') ;;
        */.gemini/tmp/*)
          _a=gemini
          _i=$(printf "%s\n" "$_b" | sed -nE 's/^session-[0-9T:-]*-([A-Za-z0-9_-]+)\.json.*$/\1/p') ;;
        *)
          _a=antigravity; _i=${_p#*/brain/}; _i=${_i%%/*} ;;
      esac
      printf "%s\t%s\t%s\n" "$_a" "$_i" "$_p"
    done
}

# The open conversation files of every agent process below pid $1.
pl_agent_files() {
  printf "%s|\n" "$1" | pl_candidates | while IFS="$T" read -r _c _k; do
    pl_open_files "$_c"
  done
}

# For each line "file<US>socket<US>session" on stdin, "socket|session|||title" with the title of
# the exited agent whose scrollback the file holds; nothing for a file without a usable title.
pl_scrollback_titles() {
  awk -F "$US" -v hs="$HS" -v hl="$HL" '
    function usable(t) { return t != "" && t != hs && t != hl }
    function title(f,   n, l, i, k, t, nx, key, bar, s, last) {
      n = 0; split("", line)
      while ((getline l < f) > 0) line[++n] = l
      close(f)
      key = "Session renamed to:"
      for (i = n; i >= 1; i--) {
        k = index(line[i], key)
        if (!k) continue
        t = substr(line[i], k + length(key)); sub(/^[ \t]+/, "", t)
        nx = line[i + 1]
        if (i < n && nx ~ /^[ \t]+[^ \t]/ && nx !~ /[$#>] /) { sub(/^[ \t]+/, "", nx); t = t " " nx }
        if (usable(t)) return t
        break
      }
      bar = "\342\224\200"
      for (i = n; i >= 1; i--) {
        if (!index(line[i], bar)) continue
        t = line[i]
        gsub("^(" bar "| )+", "", t); gsub("(" bar "| )+$", "", t)
        if (length(t) > 3 && !index(t, bar)) {
          if (usable(t)) return t
          break
        }
      }
      for (i = n; i >= 1; i--) {
        s = line[i]; last = ""
        while (match(s, /"[^"]+" [0-9][0-9]:[0-9][0-9]/)) {
          last = substr(s, RSTART, RLENGTH); s = substr(s, RSTART + RLENGTH)
        }
        if (last == "") continue
        t = substr(last, 2, length(last) - 8)
        return usable(t) && t != " " ? t : ""
      }
      return ""
    }
    { t = title($1); if (t != "") print $2 "|" $3 "|||" t }'
}
