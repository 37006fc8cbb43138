# Awk functions for the scripts that walk the process tree: proctable(list) calls row(pid, ppid,
# name) for every process, in the order and with the names that ps -eo pid=,ppid=,comm= gives
# (control characters as "?"). list holds the process folders of /proc as the shell globs them
# (a glob of their stat files costs the shell a look-up of each), and a glob orders numbers of one
# length as numbers, so the shorter ones come first; where /proc has none, ps is read. Reading the
# stat files costs the server about half of what ps does. While row() runs on a process read from
# /proc, pstate holds its state letter. processes() calls row() for the table that pl_read_table
# wrote in the file PL_TREE where the script has one, else for proctable(PL_STATS).
PL_PROC_AWK='
function processes(   f, l) {
  f = ENVIRON["PL_TREE"]
  if (f == "") { proctable(ENVIRON["PL_STATS"]); return }
  while ((getline l < f) > 0) tablerow(l)
  close(f)
}
# A row as ps prints it: pid, parent and the name, which may hold blanks.
function tablerow(l,   w, r) {
  if (split(l, w, " ") < 2) return
  r = l; sub(/^[ \t]*[0-9]+[ \t]+[0-9]+[ \t]?/, "", r); row(w[1], w[2], r)
}
function proctable(list,   f, n, i, len, at, cnt, most, j, p, l, c, r, w, cmd) {
  if (list !~ /^\/proc\/[0-9]+( |$)/) {
    cmd = "ps -eo pid=,ppid=,comm= 2>/dev/null"
    while ((cmd | getline l) > 0) tablerow(l)
    close(cmd)
    return
  }
  n = split(list, f, " "); most = 0
  for (i = 1; i <= n; i++) { len = length(f[i]); at[len, ++cnt[len]] = f[i]; if (len > most) most = len }
  for (len = 1; len <= most; len++)
    for (j = 1; j <= cnt[len]; j++) {
      p = at[len, j] "/stat"
      if ((getline l < p) > 0) {
        c = l; sub(/^[^(]*\(/, "", c); sub(/\)[^)]*$/, "", c); gsub(/[\001-\037\177]/, "?", c)
        r = l; sub(/.*\) /, "", r); split(r, w, " ")
        pstate = w[1]; row(substr(l, 1, index(l, " ") - 1), w[2], c)
      }
      close(p)
    }
}
# Whether this awk keeps the NULs of what it reads, as its own command line from /proc shows.
function nulsafe(   f, l, w, ok) {
  f = "/proc/self/cmdline"; ok = (getline l < f) > 0 && split(l, w, "\0") > 1; close(f)
  return ok
}
# What ps -o args= prints for process p named n, from /proc by an awk that keeps NULs in the C
# locale, its bytes as they are: the arguments joined by blanks without the empty ones at the end;
# a line feed as a blank and other control characters as "?" in a UTF-8 locale (utf8 true), "."
# otherwise; in a UTF-8 locale the bytes that are not UTF-8 as "?", as are the C1 controls and the
# line and paragraph separators, elsewhere every byte above ASCII. A process without arguments is
# "[n]", a zombie "[n] <defunct>".
function psargs(p, n, utf8,   f, l, a, k, w, c) {
  f = "/proc/" p "/cmdline"; a = ""; k = 0
  while ((getline l < f) > 0) a = k++ ? a " " l : l
  close(f)
  c = split(a, w, "\0")
  while (c > 0 && w[c] == "") c--
  if (!c) return pstate == "Z" ? "[" n "] <defunct>" : "[" n "]"
  a = w[1]; for (k = 2; k <= c; k++) a = a " " w[k]
  gsub(/[\001-\037\177]/, utf8 ? "?" : ".", a)
  if (!utf8) gsub(/[\200-\377]/, "?", a)
  return a ~ /[\200-\377]/ ? utf8text(a) : a
}
function utf8text(s,   o) {
  o = ""
  while (match(s, /[\200-\377]/)) {
    o = o substr(s, 1, RSTART - 1); s = substr(s, RSTART)
    if (match(s, /^(\302[\200-\237]|\342\200[\250\251])/)) o = o "?"
    else if (match(s, /^([\302-\337][\200-\277]|\340[\240-\277][\200-\277]|[\341-\354\356\357][\200-\277][\200-\277]|\355[\200-\237][\200-\277]|\360[\220-\277][\200-\277][\200-\277]|[\361-\363][\200-\277][\200-\277][\200-\277]|\364[\200-\217][\200-\277][\200-\277])/)) o = o substr(s, 1, RLENGTH)
    else { o = o "?"; RLENGTH = 1 }
    s = substr(s, RLENGTH + 1)
  }
  return o s
}'

# Awk functions for the checksum of the panes that panesum() was given, the process and foreground
# command of each in the order of the listings: a process table read for the same panes is taken
# to stand for them.
PL_SUM_AWK='
function panesum(p, c,   s, n, i) {
  if (!pl_ordered) { for (i = 1; i < 256; i++) pl_ord[sprintf("%c", i)] = i; pl_ordered = 1 }
  s = p "\037" c "\n"; n = length(s)
  for (i = 1; i <= n; i++) pl_sum = (pl_sum * 31 + pl_ord[substr(s, i, 1)]) % 2147483629
  pl_size += n
}
function panesums() {
  return (pl_sum + 0) " " (pl_size + 0)
}
'

# Reads the process table into the folder $1, once for the scripts that use it there: tree, the
# rows as ps -eo pid=,ppid=,ucomm= prints them; args, the command lines of the processes below those
# in the folder's roots (the panes' processes, one a line) as ps -o args= prints them; hoplines,
# those of args that may hold a relay or a user switch. Then table holds $2 (the panes' checksum
# and the second they were listed in) for a later script in the folder to take the table instead.
# The command lines come from /proc where it has them and awk keeps their NULs, since ps with
# command lines was most of what a reading cost; else one process listing where ps pads the bare
# name to a fixed width (a name may hold blanks), split into the two; two listings where ps knows
# no widths. From /proc only the processes below the panes have their command lines read, since
# those of every other process on a busy server were most of that reading, and only theirs are
# shown or looked into.
pl_read_table() {
  _pl_td=$1; _pl_stamp=$2
  : > "$_pl_td/table"; : > "$_pl_td/tree"; : > "$_pl_td/args"
  if [ -r /proc/self/cmdline ]; then
    case "${LC_ALL:-${LC_CTYPE:-${LANG-}}}" in *[Uu][Tt][Ff]-8*|*[Uu][Tt][Ff]8*) _pl_u=1 ;; *) _pl_u= ;; esac
    set -- /proc/[0-9]*
    PL_STATS="$*" LC_ALL=C awk -v T="$_pl_td/tree" -v A="$_pl_td/args" -v R="$_pl_td/roots" -v u="$_pl_u" "$PL_PROC_AWK"'
      function row(p, pp, n) { print p, pp, n > T; order[++rows] = p; name[p] = n; state[p] = pstate; kids[pp] = kids[pp] " " p }
      function below(p,   c, k, i) {
        if (p in shown) return
        shown[p] = 1; c = split(kids[p], k, " ")
        for (i = 1; i <= c; i++) below(k[i])
      }
      BEGIN {
        if (!nulsafe()) exit
        proctable(ENVIRON["PL_STATS"])
        while ((getline p < R) > 0) if (p in name) below(p)
        for (i = 1; i <= rows; i++) {
          p = order[i]; pstate = state[p]
          if (p in shown) print p, psargs(p, name[p], u) > A
        }
      }'
  fi
  [ -s "$_pl_td/tree" ] || ps -eo pid=,ppid=,ucomm:64=,args= 2>/dev/null | LC_ALL=C awk -v T="$_pl_td/tree" -v A="$_pl_td/args" '
  match($0, /^ *[0-9]+ +[0-9]+ /) {
    split(substr($0, 1, RLENGTH), w, " "); n = substr($0, RLENGTH + 1, 64); sub(/ +$/, "", n)
    print w[1], w[2], n > T; print w[1], substr($0, RLENGTH + 66) > A
  }'
  if [ ! -s "$_pl_td/tree" ]; then
    ps -eo pid=,ppid=,ucomm= > "$_pl_td/tree" 2>/dev/null || : > "$_pl_td/tree"
    ps -eo pid=,args= > "$_pl_td/args" 2>/dev/null || : > "$_pl_td/args"
  fi
  : > "$_pl_td/hoplines"
  [ -s "$_pl_td/args" ] && LC_ALL=C grep -a -F -e @localhost -e "su -" -e "sudo -" "$_pl_td/args" > "$_pl_td/hoplines"
  [ -s "$_pl_td/tree" ] && [ -n "$_pl_stamp" ] && printf "%s\n" "$_pl_stamp" > "$_pl_td/table"
  true
}
