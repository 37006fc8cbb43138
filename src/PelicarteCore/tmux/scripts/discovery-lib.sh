# Shared by the discovery scripts, and sent whole into the programs that run as another user.
T=$(printf "\t")
US=$(printf "\037")
NL="
"
# A piece of a box-drawn line, and the lines of the kinds that can give a scrollback title (an
# extended regular expression, for awk and for tmux's search of a pane).
BAR=$(printf "\342\224\200")
PL_TITLE_KINDS="Session renamed to:|$BAR|\"[^\"]+\" [0-9][0-9]:[0-9][0-9]"
# What the titles script reads of each session, from its active pane in its active window: whether
# the pane has history or shows a line of those kinds, and the pane's state. The search runs for
# that pane only, as a listing of the sessions runs it.
PL_TITLE_FORMAT="#{?history_size,1,#{?window_active,#{?pane_active,#{C/r:$PL_TITLE_KINDS},0},0}}$US#{session_id}$US#{pid}.#{session_id}.#{pane_id}.#{window_activity}.#{pane_width}.#{pane_height}.#{history_size}$US#{session_name}$US#{=256:pane_title}"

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

# The sockets in the user's socket folder $dir, one a line.
pl_sockets() {
  [ -d "$dir" ] || return 0
  for _s in "$dir"/*; do
    [ -e "$_s" ] && printf "%s\n" "${_s##*/}"
  done
}

# Adds "pid|socket|session" for every pane of the sockets named one a line in $1 to idx, which
# starts and ends with a line feed; each line ends with the pane's format $2, when given. With a
# session format $3 or $5, the same tmux client lists the sessions too, since a client more for
# them cost the server a program and a client of its tmux server: PL_LISTING gets "socket<US>$3"
# of each session's active pane in its active window, whose fields are the session's, and
# "$4<US>socket" for a socket whose server failed to answer; one without a server lists nothing.
# PL_TITLES gets "S<US>socket" for every socket, then "$5" of each of its sessions, and
# PL_TITLES_AT the second before the first listing, which its activity times are weighed against.
pl_index() {
  _old=$IFS; IFS=$NL; set -f
  [ -n "${5-}" ] && PL_TITLES_AT=$(date +%s)
  _lf=${5:+$5$US}${3:+$3$US}; [ -n "$_lf" ] && _lf="#{window_active}#{pane_active}$US$_lf"
  for _s in $1; do
    pl_format_literal "$_s"
    _pf="$_lf#{pane_pid}|$_q|#{session_name}${2-}"
    if [ -z "$_lf" ]; then
      _b=$(tmux -u -L "$_s" list-panes -a -F "$_pf" 2>/dev/null)
      [ -n "$_b" ] && idx="$idx$_b$NL"
      continue
    fi
    [ -n "${5-}" ] && PL_TITLES="${PL_TITLES-}S$US$_s$NL"
    _b=$({ _e=$(tmux -u -L "$_s" list-panes -a -F "$_pf" 2>&1 1>&3 3>&-) ||
      case "$_e" in
        *"no server running on "*|*"(No such file or directory)"*) ;;
        *) [ -n "${4-}" ] && printf "%s$US%s\n" "$4" "$_s" ;;
      esac; } 3>&1)
    [ -n "$_b" ] || continue
    eval "$(printf "%s\n" "$_b" | S="$_s" F3="${3-}" F4="${4-}" F5="${5-}" LC_ALL=C awk "$PL_INDEX_AWK")"
  done
  IFS=$_old; set +f
}

# $1 with each "#" doubled, in _q: text that a tmux format prints as it is.
pl_format_literal() {
  _q=; _t=$1
  while :; do
    case "$_t" in
      *"#"*) _q="$_q${_t%%"#"*}##"; _t=${_t#*"#"} ;;
      *) _q="$_q$_t"; return 0 ;;
    esac
  done
}

# The lines of one socket's listing (S) for pl_index, as shell assignments that add them to idx,
# PL_TITLES and PL_LISTING, each text between single quotes: a line that starts with the failure
# marker F4 goes to PL_LISTING; one that starts with the flags of a pane gives up those and the
# fields of the session formats F5 and F3 in turn, which of the active pane of the active window
# go to PL_TITLES and PL_LISTING (the latter after the socket); what is left of every other line
# goes to idx. A shell loop over the lines cost the server more than the listing.
PL_INDEX_AWK='
function quoted(s) {
  gsub(/\047/, "\047\"\047\"\047", s)
  return "\047" s "\047"
}
# Takes k fields off the front of l into h; a line of fewer keeps its last field in l, and one of
# a single field stands in both.
function fields(k,   n, f, m, i) {
  n = split(l, f, "\037"); m = k < n - 1 ? k : n - 1
  if (m == 0) { h = l; return }
  h = f[1]; for (i = 2; i <= m; i++) h = h "\037" f[i]
  l = f[m + 1]; for (i = m + 2; i <= n; i++) l = l "\037" f[i]
}
BEGIN {
  failed = ENVIRON["F4"] "\037"
  titles = ENVIRON["F5"] == "" ? 0 : split(ENVIRON["F5"], w, "\037")
  listed = ENVIRON["F3"] == "" ? 0 : split(ENVIRON["F3"], w, "\037")
}
$0 == "" { next }
index($0, failed) == 1 { L = L $0 "\n"; next }
/^[01][01]\037/ {
  l = substr($0, 4); active = /^11/
  if (titles) { fields(titles); if (active) T = T h "\n" }
  if (listed) { fields(listed); if (active) L = L ENVIRON["S"] "\037" h "\n" }
  I = I l "\n"
  next
}
{ I = I $0 "\n" }
END {
  print "idx=$idx" quoted(I)
  if (T != "") print "PL_TITLES=$PL_TITLES" quoted(T)
  if (L != "") print "PL_LISTING=$PL_LISTING" quoted(L)
}'

# Splits a line of idx whose pane format is a unit separator, the working folder, another and the
# state (the extras' index) into pid, sock, sess, dir and state; false for a line of another form.
# The folder stands between the session, which tmux prints with no unit separator, and the state.
PL_PANE_AWK='
function pane(line,   k, r) {
  k = index(line, "|"); pid = substr(line, 1, k - 1); r = substr(line, k + 1)
  k = index(r, "|"); sock = substr(r, 1, k - 1); r = substr(r, k + 1)
  k = index(r, "\037"); sess = substr(r, 1, k - 1); r = substr(r, k + 1)
  if (!k || !match(r, /\037[^\037]*$/)) return 0
  dir = substr(r, 1, RSTART - 1); state = substr(r, RSTART + 1)
  return pid ~ /^[0-9]+$/
}'

# Walks up from pid $1, checking it and at most $2 - 1 ancestors; sets pane to the
# "socket|session" of the first one that is a pane's process (without the format idx may add).
pl_pane_of() {
  _cur=$1; _n=0; pane=""
  case "$_cur" in ''|*[!0-9]*) return 1 ;; esac
  while [ "$_n" -lt "$2" ]; do
    case "$idx" in
      *"$NL$_cur|"*) pane=${idx#*"$NL$_cur|"}; pane=${pane%%"$NL"*}; pane=${pane%%"$US"*}; return 0 ;;
    esac
    _cur=$(ps -o ppid= -p "$_cur" 2>/dev/null | tr -d " ")
    case "$_cur" in ''|0|1) return 1 ;; esac
    _n=$((_n + 1))
  done
  return 1
}

# For each line "pid<TAB>rest" on stdin whose pid or one of its first $1 - 1 ancestors is a
# pane's process in idx, two lines: that pane's "socket|session" (without idx's format), then rest. pl_pane_of over one
# process table for all lines (the command's, when pl_table took one), since a ps per step is a
# program per agent.
pl_panes_of() {
  _n=$1
  set --
  [ -n "${PL_TABLE-}" ] || set -- /proc/[0-9]*
  { printf "%s\n" "$idx"; printf "%s\n" "$US"; cat; } |
    N="$_n" PL_TREE="${PL_TABLE:+$PL_TABLE/tree}" PL_STATS="$*" awk "$PL_PROC_AWK"'
      function row(p, pp, name) { parent[p] = pp }
      BEGIN { processes(); part = 1 }
      part == 1 {
        if ($0 == "\037") { part = 2; next }
        k = index($0, "|"); p = substr($0, k + 1); sub(/\037.*/, "", p)
        if (k > 1 && !(substr($0, 1, k - 1) in pane)) pane[substr($0, 1, k - 1)] = p
        next
      }
      {
        t = index($0, "\t"); cur = t ? substr($0, 1, t - 1) : $0
        if (cur == "" || cur ~ /[^0-9]/) next
        for (n = 0; n < ENVIRON["N"] + 0; n++) {
          if (cur in pane) { print pane[cur]; print substr($0, t + 1); break }
          cur = parent[cur]
          if (cur == "" || cur == "0" || cur == "1") break
        }
      }'
}

# "socket|session|id<$1>|name" for every sidecar whose process runs in a pane of idx.
pl_sidecar_titles() {
  _s=$(pl_sidecars)
  [ -n "$_s" ] || return 0
  printf "%s\n" "$_s" | pl_panes_of 10 | while IFS= read -r _pane && IFS= read -r _r; do
    _sid=${_r%%"$T"*}; _name=${_r#*"$T"}
    printf "%s|%s%s|%s\n" "$_pane" "$_sid" "$1" "$_name"
  done
}

# The process table of the panes in idx, in the folder PL_TABLE for the scripts of the command:
# the one that the last sweep or round in the private folder of the shell that runs the commands
# (PL_TD) read there, while it was read for these panes (each one's process and foreground command
# the same, in the same order) and is under a minute old, since the sweeps read it again every few
# sweeps; else it is read now, once for the command, and kept there for the next. Reading it, the
# command lines of every process above all, dominated a discovery round. For an index without the
# panes' states it is read and not kept. Without a pane nothing needs it, and without that folder
# (PL_TABLE empty) each script reads what it needs of /proc itself, since a folder of the command's
# own and a whole reading cost more than those reads.
pl_table() {
  PL_TABLE=
  [ "$idx" = "$NL" ] && return 0
  [ -n "${PL_TD-}" ] && [ -d "$PL_TD" ] || return 0
  PL_TABLE=$PL_TD
  _stamp=$(printf "%s" "${idx#"$NL"}" | LC_ALL=C awk -v R="$PL_TABLE/roots" -v S="$PL_TABLE/table" "$PL_PANE_AWK$PL_SUM_AWK"'
    BEGIN { printf "" > R }
    {
      k = index($0, "|"); p = substr($0, 1, k - 1)
      if (p !~ /^[0-9]+$/) next
      print p > R
      c = pane($0) ? state : ""
      if (sub(/^[0-9]+[.]%[0-9]+[.][0-9]+[.]/, "", c)) panesum(p, c)
      else plain = 1
    }
    END {
      close(R); srand(); now = srand()
      if (plain) exit
      if ((getline t < S) > 0 && split(t, w, " ") == 3 && w[1] " " w[2] == panesums() && now >= w[3] && now - w[3] < 60) {
        print "="
        exit
      }
      print panesums(), now
    }')
  [ "$_stamp" = "=" ] || pl_read_table "$PL_TABLE" "$_stamp"
}

# "pid args" of the processes whose command lines may hold a relay or a user switch: a
# fixed-string test that every such command line passes, so the shell reads a few lines instead
# of every process. Where /proc has command lines, grep picks the candidates from those, whose
# arguments end at NULs (a string holds within one argument, or spans two as an argument that ends
# in su or sudo), and their arguments are joined as ps shows them, control characters as "?",
# since a ps, which reads every process, dominated these scripts on a busy server. The brackets
# keep grep from finding its own command line, which would start the pipeline below for nothing.
# With the table that pl_table took, those below the panes were picked out as it was read: most
# servers have none, and the shell reads them without a program.
pl_hop_lines() {
  if [ -n "${PL_TABLE-}" ]; then
    [ -s "$PL_TABLE/hoplines" ] || return 0
    while IFS= read -r _l; do printf "%s\n" "$_l"; done < "$PL_TABLE/hoplines"
    return 0
  fi
  if [ -r /proc/self/cmdline ]; then
    _files=$(LC_ALL=C grep -a -l -z -E -e "@localhos[t]|s[u] -|sud[o] -|s[u]\$|sud[o]\$" /proc/[0-9]*/cmdline 2>/dev/null)
    [ -n "$_files" ] || return 0
    # shellcheck disable=SC2086
    _lines=$(LC_ALL=C grep -a -z -H "" $_files 2>/dev/null | tr "\n\000" "?\n" | LC_ALL=C awk '
      { k = index($0, ":"); f = substr($0, 1, k - 1); a = substr($0, k + 1); gsub(/[\001-\037\177]/, "?", a) }
      f == last { out = out " " a; next }
      { if (last != "") print out; split(f, w, "/"); out = w[3] " " a; last = f }
      END { if (last != "") print out }')
  else
    _lines=$(ps -eo pid=,args= 2>/dev/null)
  fi
  printf "%s\n" "$_lines" | LC_ALL=C grep -a -F -e @localhost -e "su -" -e "sudo -"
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

# For each line "pid|key" on stdin, "pid<TAB>key" of every process below that pid (and itself)
# whose name is an agent's; a breadth-first walk of at most 400 steps from each pid. One pass for
# every pane, since a program start per pane dominates a server with many sessions.
pl_candidates() {
  set --
  [ -n "${PL_TABLE-}" ] || set -- /proc/[0-9]*
  PL_TREE="${PL_TABLE:+$PL_TABLE/tree}" PL_STATS="$*" awk "$PL_PROC_AWK"'
    function row(p, pp, n,   w) { kids[pp] = kids[pp] " " p; split(n, w, " "); n = w[1]; sub(/.*\//, "", n); name[p] = n }
    BEGIN { processes() }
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

# "pid<TAB>path" for each conversation file that one of the processes $@ holds open: the links in
# their fd folders and one lsof for them all, marked per process with a line of the unit separator
# and the pid, and one grep over everything, since a program per link and per process dominated.
pl_open_paths() {
  {
    for _pid in "$@"; do
      printf "%s%s\n" "$US" "$_pid"
      [ -d "/proc/$_pid/fd" ] || continue
      # One readlink for all the links, else one per link where readlink takes a single name.
      _l=$(readlink /proc/"$_pid"/fd/* 2>/dev/null)
      [ -n "$_l" ] || _l=$(for _f in /proc/"$_pid"/fd/*; do readlink "$_f" 2>/dev/null; done)
      printf "%s\n" "$_l"
    done
    if command -v lsof >/dev/null 2>&1; then
      _list=$(printf "%s," "$@")
      lsof -p "${_list%,}" -Fn 2>/dev/null | sed -n "s/^p/$US/p; s/^n//p"
    fi
  } | LC_ALL=C grep -a -E -e "^$US" -e '/\.codex/sessions/.*rollout-.*\.jsonl$|/\.gemini/tmp/.*/chats/session-.*\.json|/\.gemini/antigravity-cli/brain/.*/\.system_generated/logs/transcript\.jsonl$' |
    LC_ALL=C awk -v us="$US" 'index($0, us) == 1 { p = substr($0, 2); next } { print p "\t" $0 }'
}

# For each line "pid<TAB>key" on stdin, in order, the key and then "agent<TAB>id<TAB>path" on the
# next line, for each conversation file that process holds open.
pl_open_files() {
  _cands=$(cat)
  [ -n "$_cands" ] || return 0
  # shellcheck disable=SC2046
  _open=$(pl_open_paths $(printf "%s\n" "$_cands" | cut -f 1 | grep -x "[0-9][0-9]*"))
  [ -n "$_open" ] || return 0
  printf "%s\n" "$_cands" | while IFS="$T" read -r _pid _key; do
    case "$NL$_open" in *"$NL$_pid$T"*) ;; *) continue ;; esac
    printf "%s\n" "$_open" | P="$_pid" awk '{ t = index($0, "\t"); if (substr($0, 1, t - 1) == ENVIRON["P"]) print substr($0, t + 1) }' |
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
      printf "%s\n%s\t%s\t%s\n" "$_key" "$_a" "$_i" "$_p"
    done
  done
}

# The open conversation files of every agent process below pid $1, as "agent<TAB>id<TAB>path".
pl_agent_files() {
  printf "%s|\n" "$1" | pl_candidates | pl_open_files | while IFS= read -r _k && IFS= read -r _r; do
    printf "%s\n" "$_r"
  done
}

# For each line "number<US>state<US>socket<US>session" of the file scrollbacks in the folder $1,
# "socket<US>session<US>||title<US>state" with the title of the exited agent whose scrollback the
# file out holds after the line "$2 number"; an empty answer for a scrollback without a usable
# title, or with one that names the host, short (HS) or long (HL). A history holds thousands of
# lines and only those of the kinds in PL_TITLE_KINDS can give a title, so awk keeps just those
# lines, each with the line after it.
pl_scrollback_titles() {
  LC_ALL=C awk -F "$US" -v hs="$HS" -v hl="$HL" -v bar="$BAR" -v kinds="$PL_TITLE_KINDS" -v mark="$2 " -v list="$1/scrollbacks" '
    function usable(t) { return t != "" && t != hs && t != hl }
    function title(f,   j, i, k, t, nx, key, s, last) {
      key = "Session renamed to:"
      for (j = hits[f]; j >= 1; j--) {
        i = hit[f, j]; k = index(line[f, i], key)
        if (!k) continue
        t = substr(line[f, i], k + length(key)); sub(/^[ \t]+/, "", t)
        nx = line[f, i + 1]
        if (nx ~ /^[ \t]+[^ \t]/ && nx !~ /[$#>] /) { sub(/^[ \t]+/, "", nx); t = t " " nx }
        if (usable(t)) return t
        break
      }
      for (j = hits[f]; j >= 1; j--) {
        i = hit[f, j]
        if (!index(line[f, i], bar)) continue
        t = line[f, i]
        gsub("^(" bar "| )+", "", t); gsub("(" bar "| )+$", "", t)
        if (length(t) > 3 && !index(t, bar)) {
          if (usable(t)) return t
          break
        }
      }
      for (j = hits[f]; j >= 1; j--) {
        s = line[f, hit[f, j]]; last = ""
        while (match(s, /"[^"]+" [0-9][0-9]:[0-9][0-9]/)) {
          last = substr(s, RSTART, RLENGTH); s = substr(s, RSTART + RLENGTH)
        }
        if (last == "") continue
        t = substr(last, 2, length(last) - 8)
        return usable(t) && t != " " ? t : ""
      }
      return ""
    }
    FILENAME != list {
      if (index($0, mark) == 1) { f = substr($0, length(mark) + 1); i = 0; after = 0; next }
      if (f == "") next
      i++
      if ($0 ~ kinds) { line[f, i] = $0; hit[f, ++hits[f]] = i; after = 1 }
      else if (after) { line[f, i] = $0; after = 0 }
      next
    }
    { t = title($1); print $3 FS $4 FS (t != "" ? "||" t : "") FS $2 }' "$1/out" "$1/scrollbacks"
}
