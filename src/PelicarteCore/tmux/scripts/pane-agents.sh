# Which agent runs in each pane: the first AGENT_ID in the environment of the pane's process,
# else of each of its children in pid order and, for a child without one, of that child's
# children. A program per process dominated the server's load, so one process table (the
# command's, when pl_table took one), one awk and one grep over the candidates' environments serve
# every pane of every socket.
# Each pane prints its state too (server, pane, process, foreground command); a caller that knows
# a state's binding sends it in PL_BOUND, and that pane prints "=" instead of being walked: its
# processes, and so their environments, are most likely those of that run. Without a pane to
# walk, the process table is not read at all.
# idx holds what pl_index added of every socket, each pane with its folder and state.
[ "$idx" = "$NL" ] && exit 0
[ -n "${PL_TABLE-}" ] || set -- /proc/[0-9]*
printf "%s" "${idx#"$NL"}" | PL_BOUND=" ${PL_BOUND-} " PL_TREE="${PL_TABLE:+$PL_TABLE/tree}" PL_STATS="$*" LC_ALL=C awk "$PL_PANE_AWK$PL_PROC_AWK"'
# The first AGENT_ID of each readable environment, cut at a line break as a line-wise read would.
# grep reads its own environment first: without that line it cannot split at NULs, and ps reads
# those processes instead.
function fromenviron(files,   cmd, line, p, probed) {
  cmd = "AGENT_ID=- grep -a -s -z -H -m 1 -e ^AGENT_ID= /proc/self/environ" files " 2>/dev/null | tr \"\\n\\000\" \"\\036\\n\""
  while ((cmd | getline line) > 0) {
    if (line == "/proc/self/environ:AGENT_ID=-") { probed = 1; continue }
    if (line !~ /^\/proc\/[0-9]+\/environ:AGENT_ID=/) continue
    p = substr(line, 7); p = substr(p, 1, index(p, "/") - 1)
    sub(/^[^:]*:AGENT_ID=/, "", line); sub(/\036.*/, "", line); value[p] = line
  }
  close(cmd)
  if (!probed) fallback = fallback files
}
# Where the environment cannot be read: the first blank-separated word of what ps shows of the
# process (its environment too, when ps can read it) that starts with AGENT_ID=.
function fromps(   cmd, line, p, n, w, i) {
  gsub(/\/proc\//, "", fallback); gsub(/\/environ/, "", fallback); gsub(/ /, ",", fallback)
  cmd = "ps eww -p " substr(fallback, 2) " -o pid=,args= 2>/dev/null"
  while ((cmd | getline line) > 0) {
    sub(/^ +/, "", line); p = line; sub(/ .*/, "", p); sub(/^[0-9]+ /, "", line)
    n = split(line, w, / /)
    for (i = 1; i <= n; i++) if (index(w[i], "AGENT_ID=") == 1) { value[p] = substr(w[i], 10); break }
  }
  close(cmd)
}
function row(p, pp, name) { kids[pp] = kids[pp] " " p }
function candidate(i, p,   line) {
  order[i] = order[i] " " p
  if (p in seen) return
  seen[p] = 1
  if ((getline line < ("/proc/" p "/environ")) >= 0) {
    close("/proc/" p "/environ")
    files = files " /proc/" p "/environ"
    if (++nf == 2000) { fromenviron(files); files = ""; nf = 0 }
  } else fallback = fallback " " p
}
function walk(i,   nc, c, ng, g, j, k) {
  candidate(i, pids[i])
  nc = split(kids[pids[i]], c, " ")
  for (j = 1; j <= nc; j++) {
    candidate(i, c[j])
    ng = split(kids[c[j]], g, " ")
    for (k = 1; k <= ng; k++) candidate(i, g[k])
  }
}
pane($0) {
  socks[++np] = sock; pids[np] = pid; st = state; gsub(/[^A-Za-z0-9.%_-]/, "_", st); states[np] = st
  sesses[np] = sess
  if (index(ENVIRON["PL_BOUND"], " " st " ")) known[np] = 1; else unknown++
}
END {
  if (unknown) processes()
  for (i = 1; i <= np; i++) if (!(i in known)) walk(i)
  if (files != "") fromenviron(files)
  if (fallback != "") fromps()
  for (i = 1; i <= np; i++) {
    id = "="
    if (!(i in known)) {
      id = ""; n = split(order[i], c, " ")
      for (j = 1; j <= n; j++) if (value[c[j]] != "") { id = value[c[j]]; break }
    }
    printf "%s\037%s\037%s\037%s\n", socks[i], sesses[i], id, states[i]
  }
}'
true
