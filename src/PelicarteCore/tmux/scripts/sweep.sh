PL_LIB='
function loadtree(f,   line, p, n) {
  while ((getline line < f) > 0) {
    if (split(line, w, " ") < 2) continue
    p = w[1]; kids[w[2]] = kids[w[2]] " " p
    n = line; sub(/^[ \t]*[0-9]+[ \t]+[0-9]+[ \t]*/, "", n); sub(/.*\//, "", n); name[p] = n
  }
  close(f)
}
function loadargs(f,   line, a) {
  while ((getline line < f) > 0) {
    if (split(line, w, " ") < 1) continue
    a = line; sub(/^[ \t]*[0-9]+[ \t]?/, "", a); args[w[1]] = a
  }
  close(f)
}
function walk(root, mode,   q, seen, h, t, c, a, i, k, hop) {
  if (!(root in name)) return mode == "live" ? "" : "NOPROC"
  q[1] = root; seen[root] = 1; h = 1; t = 1; hop = ""
  while (h <= t) {
    c = split(kids[q[h++]], a, " ")
    for (i = 1; i <= c; i++) {
      k = a[i]; if (k in seen) continue; seen[k] = 1; q[++t] = k
      if (name[k] ~ /^(claude|codex|gemini|qwen|agy|node)$/) return mode == "live" ? "1" : "AGENT"
      if (name[k] ~ /^(ssh|autossh)$/) hop = k
    }
  }
  if (mode == "live") return "0"
  return hop != "" ? "HOP " hop : "UNKNOWN"
}
function tree(root,   q, depth, seen, h, t, p, c, a, i, k, out) {
  if (!(root in args)) return ""
  out = " " args[root]; q[1] = root; depth[root] = 0; seen[root] = 1; h = 1; t = 1
  while (h <= t) {
    p = q[h++]; if (depth[p] >= 3) continue
    c = split(kids[p], a, " ")
    for (i = 1; i <= c; i++) {
      k = a[i]; if (k in seen) continue; seen[k] = 1; depth[k] = depth[p] + 1; q[++t] = k
      if (k in args) out = out " " args[k]
    }
  }
  return out
}
# How many rows of history the tail and the bottom captures ask for.
function rows_asked() {
  tailrows = 200; bottomrows = 8
}
# A field travels as "~" and its bytes as they are, but for each backslash, unit separator and
# line feed, written as "\\", "\u" and "\n": nothing a pane prints can end a field or a line, and
# the common line holds none of them, so it costs two searches instead of an encoding pass.
function esc(s,   o, c) {
  if (!index(s, "\\") && !index(s, "\037") && !index(s, "\n")) return s
  o = ""
  while (match(s, /[\\\037\n]/)) {
    c = substr(s, RSTART, 1)
    o = o substr(s, 1, RSTART - 1) (c == "\\" ? "\\\\" : c == "\n" ? "\\n" : "\\u")
    s = substr(s, RSTART + 1)
  }
  return o s
}
# An empty text stays an empty field.
function enc(s) {
  return s == "" ? "" : "~" esc(s)
}
# The fields after the bottom, then the state of the pane, when it was read and the name of this
# capture among those the shell keeps (empty for a pane not captured): a caller that keeps the
# captures of a pane whose last output came before that time sends its state back as seen, and
# one that holds a kept capture sends its name back. A sweep that kept the reading of the process
# table the caller sent marks the process tree and liveness as kept.
function rest_of(r, capname,   p) {
  p = pid[r]
  if (kept) printf "\037%s\037=\037=\037%s\037%s\037%s\037%s\n", enc(cmd[r]), alt[r], state[r], now, capname
  else printf "\037%s\037%s\037%s\037%s\037%s\037%s\037%s\n", enc(cmd[r]), enc(p == "" ? "" : tree(p)), verdict[sock[r] "\037" sid[r]], alt[r], state[r], now, capname
}
# The line of a pane the caller saw as it is now.
function seenrecord(r) {
  printf "%s\037%s\037%s\037=\037=", sock[r], sess[r], enc(title[r]); rest_of(r, "")
}
'
pl_args() { P="$1" awk 'BEGIN { p = ENVIRON["P"] } $1 == p { sub(/^[ \t]*[0-9]+[ \t]?/, ""); print; exit }' "$td/args"; }
# The captures of a socket run as tmux command files whose output comes back on one stream, each
# file's after lines that start with the private folder's name, so it must need no quoting.
case "$mark" in *[!A-Za-z0-9._-]*) exit 0;; esac
# One awk for the panes of every socket, in the sockets' order; each socket's captures go to a
# command file of its own, since an awk per socket was a program per socket a sweep. A pane seen
# before costs its tmux server no command: the records mark it, and the awk that reads the
# captures puts its line between theirs in the panes' order, since every command of a command file
# cost the server a pass over all its panes. When no pane needs a capture and the process table
# was kept, this awk answers for every pane and the one that reads the captures is not started.
set -- "$td"/panes_*
[ -e "$1" ] && M="$mark" K="$kept" PL_SEEN="${PL_SEEN-}" LC_ALL=C awk -F "$US" "$PL_LIB"'
  BEGIN {
    td = ENVIRON["TD"]; kept = ENVIRON["K"] != ""; chunkpanes = 100; rows_asked()
    if (!kept) loadtree(td "/tree")
    c = split(ENVIRON["PL_SEEN"], states, " "); for (i = 1; i <= c; i++) seenstate[states[i]] = 1
    while ((getline l < (td "/joined")) > 0) joined[l] = 1
    close(td "/joined")
  }
  FNR == 1 { n++; s = substr(FILENAME, length(td "/panes_") + 1); caps = 0; print "S" s >> (td "/records") }
  $2 == "" || $4 ~ /[^0-9]/ { next }
  ENVIRON["K"] == "" {
    v = ""; hop = ""
    if ($4 != "") {
      c = walk($4, "class")
      if (c == "AGENT") v = "1"
      else if (c ~ /^HOP /) hop = substr(c, 5)
    }
    if (hop != "") print s "\037" $2 "\037" hop >> (td "/hopcand")
    else print s "\037" $2 "\037" v >> (td "/live")
  }
  $3 != "" && $2 ~ /^[$][0-9]+$/ {
    id = n "." FNR
    # A pane the caller saw as it is now is not captured again.
    seen = $7 ~ /^[0-9]+[.][$][0-9]+[.]%[0-9]+([.][0-9]+)+$/ && ($7 in seenstate)
    if (seen) seenid[++seens] = id
    else {
      capturing = 1
      # The captures of a socket go in command files of chunkpanes panes each, listed in the order
      # they run. Each file starts with a listing of the history and rows of every pane, each
      # line after the name of the private folder and the number of the chunk: the commands of a
      # file run one after another with no pane output read between them, so the listing tells
      # how many lines each capture prints, and no capture needs a marker command of its own,
      # each of which cost the server a pass over all its sessions.
      if (caps++ % chunkpanes == 0) {
        if (cf != "") close(cf)
        cf = sprintf("%s/captures_%04d_%04d", td, n, caps)
        print s "\037" cf "\037" (s in joined) >> (td "/chunks")
        printf "list-panes -a -F \047%s %d #{window_active}#{pane_active} #{session_id} #{history_size} #{pane_height}\047\n", ENVIRON["M"], ++chunks > cf
      }
      print chunks, id > (td "/captured")
      printf "capture-pane -p -t \047%s:\047 -S -%d\n", $2, tailrows > cf
      printf "capture-pane -p -t \047%s:\047 -e -S -%d\n", $2, bottomrows > cf
    }
    t = $8; for (j = 9; j <= NF; j++) t = t "\037" $j
    print (seen ? "=" : "") id "\037" $2 "\037" $3 "\037" $4 "\037" $5 "\037" $6 "\037" $7 "\037" t >> (td "/records")
    sock[id] = s; sid[id] = $2; sess[id] = $3; pid[id] = $4; cmd[id] = $5; alt[id] = $6; state[id] = $7; title[id] = t
  }
  END {
    if (capturing || !kept) exit
    if ((getline now < (td "/tree.now")) <= 0) now = ""
    for (i = 1; i <= seens; i++) seenrecord(seenid[i])
  }' "$@"
if [ -s "$td/hopcand" ]; then
  while IFS= read -r l; do
    key=${l%"$US"*}; line=$(pl_args "${l##*"$US"}")
    case "$line" in
      *@localhost*)
        pl_hop "$line"
        if [ -n "$iu" ] && [ -n "$is" ] && [ -n "$ie" ]; then
          printf "%s$US%s$US%s$US%s\n" "$key" "$iu" "$is" "$ie" >> "$td/hops"
          continue
        fi;;
    esac
    printf "%s$US\n" "$key" >> "$td/live"
  done < "$td/hopcand"
fi
if [ -s "$td/hops" ]; then
  for iu in $(cut -d"$US" -f3 "$td/hops" | sort -u); do
    sudo -n -u "$iu" true < /dev/null > /dev/null 2>&1 || continue
    U="$iu" awk -F "$US" 'BEGIN { u = ENVIRON["U"] } $3 == u { print $4 "|" $5 }' "$td/hops" | sort -u |
      sudo -n -u "$iu" sh -c 'while IFS="|" read -r isock isess; do printf "%s|%s|%s\n" "$isock" "$isess" "$(tmux -L "$isock" display-message -t "=$isess:" -p "#{pane_pid}" 2>/dev/null < /dev/null)"; done' 2>/dev/null |
      while IFS= read -r l; do printf '%s|%s\n' "$iu" "$l"; done >> "$td/map"
  done
  while IFS="$US" read -r sock sid iu is ie; do
    v=""
    ip=$(K="$iu|$is|$ie|" awk 'BEGIN { k = ENVIRON["K"] } index($0, k) == 1 { print substr($0, length(k) + 1); exit }' "$td/map")
    case "$ip" in
      ''|*[!0-9]*) ;;
      *) v=$(R="$ip" LC_ALL=C awk "$PL_LIB"'BEGIN { loadtree(ENVIRON["TD"] "/tree"); print walk(ENVIRON["R"], "live") }');;
    esac
    printf "%s$US%s$US%s\n" "$sock" "$sid" "$v" >> "$td/live"
  done < "$td/hops"
fi
# The chunks are captured one after another, never two commands on one tmux server at once,
# and each is printed as soon as it is read, so the caller can show its panes before the rest.
# Each tmux client costs its server a pass over all its panes and sessions, so the chunks of a
# socket whose tmux waits between the files of one source-file run in one: the wait between two
# chunks lets the server send the lines of one before it captures the next.
[ -s "$td/chunks" ] || [ -z "$kept" ] || exit 0
echo "run-shell -d 0" > "$td/wait"
pl_capture() { [ -z "$sock" ] || tmux -L "$sock" source-file "$@" 2> /dev/null < /dev/null; }
{
  sock=
  while IFS="$US" read -r s f j; do
    if [ "$s" = "$sock" ] && [ "$j" = 1 ]; then set -- "$@" "$td/wait" "$f"
    else pl_capture "$@"; sock=$s; set -- "$f"; fi
  done < "$td/chunks"
  pl_capture "$@"
} | M="$mark" K="$kept" H="$held" PL_HELD="${PL_HELD-}" LC_ALL=C awk "$PL_LIB"'
# The pane of a state, "server pid.$session.%pane", or none for a state of another shape.
function panekey(st) {
  return match(st, /^[0-9]+[.][$][0-9]+[.]%[0-9]+[.]/) ? substr(st, 1, RLENGTH - 1) : ""
}
# The kept capture of pane k in A, its tail lines first and then its bottom lines, when it is the
# one the caller named as held: a file that is not whole (its last line names it and counts its
# lines) is none.
function loadheld(k,   f, l, w) {
  if (!(k in held)) return 0
  f = keptdir "/" k; na = 0
  while ((getline l < f) > 0) A[++na] = l
  close(f)
  if (na == 0 || split(A[na], w, " ") != 4 || w[1] != "T" || w[2] != held[k] || w[3] + w[4] + 1 != na) return 0
  ha = w[3]; hb = w[4]
  return 1
}
# A field of the n lines of the chunk after at: as the change against the m lines of A after from
# when a kept one is held ("^", where the new lines begin among the held ones, how many of them run
# on, how many of its last lines end the new ones too, and the name of the held capture), then the
# lines it does not keep. Clears same when the field is not the held one as it stands.
# Lines are compared as text ("" ...): awk compares two that look like numbers as numbers.
function putlines(at, n, from, m, base,   s, p, q, i) {
  s = 0; p = 0; q = 0
  if (base != "") {
    for (i = 1; i <= m; i++) if ("" A[from + i] == "" C[at + 1]) { s = i - 1; break }
    while (p < n && s + p < m && "" C[at + p + 1] == "" A[from + s + p + 1]) p++
    while (q < n - p && q < m - s - p && "" C[at + n - q] == "" A[from + m - q]) q++
    printf "^%d %d %d %s", s, p, q, base
  }
  if (base == "" || s || p < n || n < m) same = 0
  printf "~"
  for (i = p + 1; i <= n - q; i++) printf "%s\\n", esc(C[at + i])
}
# Keeps this capture of pane k, the nt lines of the chunk after t and the nb after b, for the next
# sweep in the shell; its name, or none when it cannot. One the same as the held capture stays as
# it was written, under its name.
function keep(k, t, nt, b, nb, base,   f, i) {
  if (serial == "" || k == "") return ""
  if (same) return base
  f = keptdir "/" k
  for (i = 1; i <= nt; i++) print C[t + i] > f
  for (i = 1; i <= nb; i++) print C[b + i] > f
  print "T", serial, nt, nb > f
  close(f)
  return serial
}
# How many lines the capture of record r asks of the history and the rows of its pane as the
# chunk lists them: none when its session went away before, since its capture then prints nothing.
function rows(r, history,   w) {
  if (!(sid[r] in size)) return 0
  split(size[sid[r]], w, " ")
  return (w[1] < history ? w[1] : history) + w[2]
}
# The line of record r whose tail and bottom are the nt lines of the chunk after t and the nb after
# b, against the capture the caller holds when the shell kept it; a record whose tail capture
# printed nothing gets no line at all.
function putrecord(r, t, nt, b, nb,   k, base) {
  if (nt == 0) return
  k = panekey(state[r]); base = ""
  if (serial != "" && k != "" && loadheld(k)) base = held[k]
  printf "%s\037%s\037%s\037", sock[r], sess[r], enc(title[r])
  same = 1
  putlines(t, nt, 0, ha, base)
  printf "\037"
  putlines(b, nb, ha, hb, base)
  rest_of(r, keep(k, t, nt, b, nb, base))
}
# The lines of a chunk, once it has been read whole: only when they add up to what its listing
# tells its captures print do they go out, each between the lines of the panes seen before in the
# order of the records; else its captured panes are passed over, as if their server went away.
function endchunk(   i, r, at, nt, nb, total) {
  total = 0
  for (i = firstcapture[chunk]; capchunk[i] == chunk; i++) total += rows(capid[i], tailrows) + rows(capid[i], bottomrows)
  if (total == lines) {
    at = 0
    for (i = firstcapture[chunk]; capchunk[i] == chunk; i++) {
      r = capid[i]; nt = rows(r, tailrows); nb = rows(r, bottomrows)
      seenbefore(r); putrecord(r, at, nt, at + nt, nb); at += nt + nb
    }
  }
  lines = 0; split("", size)
}
# The lines of the panes seen before that come before the pane r in the order of the records, or
# all that are left without r; a captured pane whose chunk never came (its server went away) is
# passed over.
function seenbefore(r) {
  while (next_record <= records && order[next_record] != r) {
    if (order[next_record] in wasseen) seenrecord(order[next_record])
    next_record++
  }
  next_record++
}
BEGIN {
  td = ENVIRON["TD"]; kept = ENVIRON["K"] != ""; rows_asked()
  if (!kept) { loadtree(td "/tree"); loadargs(td "/args") }
  # The first liveness entry of a session holds.
  while ((getline l < (td "/live")) > 0) {
    k = l; sub(/\037[^\037]*$/, "", k)
    if (!(k in verdict)) verdict[k] = substr(l, length(k) + 2)
  }
  close(td "/live")
  while ((getline l < (td "/records")) > 0) {
    if (substr(l, 1, 1) == "S") { s = substr(l, 2); continue }
    c = split(l, f, "\037"); r = f[1]
    if (substr(r, 1, 1) == "=") { r = substr(r, 2); wasseen[r] = 1 }
    order[++records] = r
    sock[r] = s; sid[r] = f[2]; sess[r] = f[3]; pid[r] = f[4]; cmd[r] = f[5]; alt[r] = f[6]
    state[r] = f[7]; t = f[8]; for (j = 9; j <= c; j++) t = t "\037" f[j]; title[r] = t
  }
  close(td "/records")
  # The captured panes in the order of their captures, each with its chunk.
  while ((getline l < (td "/captured")) > 0) {
    split(l, w, " "); capid[++captures] = w[2]; capchunk[captures] = w[1]
    if (!(w[1] in firstcapture)) firstcapture[w[1]] = captures
  }
  close(td "/captured")
  mark = ENVIRON["M"] " "; chunk = ""; lines = 0; next_record = 1
  if ((getline now < (td "/tree.now")) <= 0) now = ""
  # Each sweep in the shell names its captures by a number of its own, read back once written so
  # that a name is never given twice; the captures the caller holds count only from this shell.
  keptdir = td "/kept"; serial = ""
  if (ENVIRON["H"] != "") {
    sf = keptdir "/count"
    if ((getline sc < sf) <= 0) sc = 0
    close(sf); sc = sc + 1; print sc > sf; close(sf)
    if ((getline sv < sf) > 0 && sv == sc) serial = ENVIRON["M"] ":" sc
    close(sf)
    sc = split(ENVIRON["PL_HELD"], w, " ")
    for (i = 2; i <= sc && w[1] == ENVIRON["M"]; i++)
      if ((j = index(w[i], "=")) > 1) held[substr(w[i], 1, j - 1)] = w[1] ":" substr(w[i], j + 1)
  }
}
# A line of the listing of a chunk; the first of the next chunk ends the one before, whose lines go out
# at once, then the line that says so.
index($0, mark) == 1 && split(substr($0, length(mark) + 1), w, " ") == 5 && (w[1] in firstcapture) {
  if (w[1] != chunk) {
    if (chunk != "") { endchunk(); print "pl-chunk"; fflush() }
    chunk = w[1]
  }
  if (w[2] == "11") size[w[3]] = w[4] " " w[5]
  next
}
chunk != "" { C[++lines] = $0 }
END { if (chunk != "") endchunk(); seenbefore("") }'
# What a later sweep may send back to keep this one's reading of the process table: never after a
# relay, whose inner pane may change with nothing here changing.
[ -z "$kept" ] && [ ! -s "$td/hopcand" ] && printf "pl-walked %s\n" "$walked"
true
