# Awk functions for the scripts that walk the process tree: proctable(list) calls row(pid, ppid,
# name) for every process, in the order and with the names that ps -eo pid=,ppid=,comm= gives
# (control characters as "?"). list holds the process folders of /proc as the shell globs them
# (a glob of their stat files costs the shell a look-up of each), and a glob orders numbers of one
# length as numbers, so the shorter ones come first; where /proc has none, ps is read. Reading the
# stat files costs the server about half of what ps does. While row() runs on a process read from
# /proc, pstate holds its state letter.
PL_PROC_AWK='
function proctable(list,   f, n, i, len, at, cnt, most, j, p, l, c, r, w, cmd) {
  if (list !~ /^\/proc\/[0-9]+( |$)/) {
    cmd = "ps -eo pid=,ppid=,comm= 2>/dev/null"
    while ((cmd | getline l) > 0) {
      if (split(l, w, " ") < 2) continue
      r = l; sub(/^[ \t]*[0-9]+[ \t]+[0-9]+[ \t]?/, "", r); row(w[1], w[2], r)
    }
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
