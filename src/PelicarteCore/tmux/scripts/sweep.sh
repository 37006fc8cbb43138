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
'
US=$(printf "\037")
pl_args() { P="$1" awk 'BEGIN { p = ENVIRON["P"] } $1 == p { sub(/^[ \t]*[0-9]+[ \t]?/, ""); print; exit }' "$td/args"; }
for s in "$dir"/*; do
  [ -e "$s" ] || continue
  sock=${s##*/}
  tmux -u -L "$sock" list-panes -a -F "#{window_active}#{pane_active}$US#{session_id}$US#{session_name}$US#{pane_pid}$US#{pane_current_command}$US#{alternate_on}$US#{pane_title}" 2>/dev/null | grep "^11$US" > "$td/panes_$sock"
  [ -s "$td/panes_$sock" ] || continue
  S="$sock" LC_ALL=C awk -F "$US" "$PL_LIB"'
  BEGIN { loadtree(ENVIRON["TD"] "/tree"); s = ENVIRON["S"] }
  $2 == "" || $4 ~ /[^0-9]/ { next }
  {
    v = ""
    if ($4 != "") {
      c = walk($4, "class")
      if (c == "AGENT") v = "1"
      else if (c ~ /^HOP /) { print s "\037" $2 "\037" substr(c, 5) >> (ENVIRON["TD"] "/hopcand"); next }
    }
    print s "\037" $2 "\037" v >> (ENVIRON["TD"] "/live")
  }' "$td/panes_$sock"
done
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
# The captures of a socket run as one tmux command file, through paste buffers named after the
# private folder; its path stands quoted in that file, so it must need no escaping there.
case "$td" in *[!A-Za-z0-9/._-]*) exit 0;; esac
buf="pl-${td##*/}-"
i=0
for s in "$dir"/*; do
  [ -e "$s" ] || continue
  sock=${s##*/}
  [ -s "$td/panes_$sock" ] || continue
  : > "$td/captures"
  while IFS="$US" read -r flags sid session pid cmd alt title; do
    [ -n "$session" ] || continue
    case "$pid" in *[!0-9]*) continue;; esac
    case "$sid" in '$'*) ;; *) continue;; esac
    case "${sid#?}" in ''|*[!0-9]*) continue;; esac
    i=$((i + 1))
    # A capture and its save share a line, so a session that went away fails only that line;
    # the buffer is dropped on a line of its own whatever happened.
    printf "capture-pane -t '%s:' -S -200 -b '%s' ; save-buffer -b '%s' '%s'\ndelete-buffer -b '%s'\n" "$sid" "$buf$i" "$buf$i" "$td/t$i" "$buf$i" >> "$td/captures"
    printf "capture-pane -t '%s:' -e -S -8 -b '%s' ; save-buffer -b '%s' '%s'\ndelete-buffer -b '%s'\n" "$sid" "$buf$i" "$buf$i" "$td/b$i" "$buf$i" >> "$td/captures"
    printf '%s\n' "$alt" > "$td/a$i"
    printf 'R%s\n%s\n%s\n%s\n%s\n%s\n%s\n' "$i" "$sock" "$sid" "$session" "$pid" "$cmd" "$title" >> "$td/records"
  done < "$td/panes_$sock"
  [ -s "$td/captures" ] && tmux -L "$sock" source-file "$td/captures" > /dev/null 2>&1 < /dev/null
done
[ -s "$td/records" ] || exit 0
LC_ALL=C awk "$PL_LIB"'
function b64(s, final,   n, m, i, r, a, b, c) {
  n = length(s); m = final ? n : n - n % 3; r = ""
  for (i = 1; i + 2 <= m; i += 3) {
    b = ord[substr(s, i + 1, 1)]
    r = r pair[ord[substr(s, i, 1)] * 16 + int(b / 16)] pair[(b % 16) * 256 + ord[substr(s, i + 2, 1)]]
  }
  if (final && i == n) {
    a = ord[substr(s, i, 1)]
    r = r substr(B, int(a / 4) + 1, 1) substr(B, (a % 4) * 16 + 1, 1) "=="
  } else if (final && i + 1 == n) {
    a = ord[substr(s, i, 1)]; b = ord[substr(s, i + 1, 1)]
    r = r substr(B, int(a / 4) + 1, 1) substr(B, (a % 4) * 16 + int(b / 16) + 1, 1) substr(B, (b % 16) * 4 + 1, 1) "="
  }
  rest = substr(s, m + 1)
  return r
}
function encfile(f,   line, carry) {
  carry = ""
  while ((getline line < f) > 0) { printf "%s", b64(carry line "\n", 0); carry = rest }
  close(f)
  printf "%s", b64(carry, 1)
}
function verdict(k,   i) {
  for (i = 1; i <= nl; i++) if (index(live[i], k) == 1) return substr(live[i], length(k) + 1)
  return ""
}
BEGIN {
  for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i
  B = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  # The two characters of each 12 bits: three bytes are two look-ups.
  for (i = 0; i < 4096; i++) pair[i] = substr(B, int(i / 64) + 1, 1) substr(B, i % 64 + 1, 1)
  td = ENVIRON["TD"]; loadtree(td "/tree"); loadargs(td "/args")
  while ((getline l < (td "/live")) > 0) live[++nl] = l
  close(td "/live")
}
k == 0 && /^R[0-9]+$/ { id = substr($0, 2); k = 1; next }
k == 1 { sock = $0; k = 2; next }
k == 2 { sid = $0; k = 3; next }
k == 3 { sess = $0; k = 4; next }
k == 4 { pid = $0; k = 5; next }
k == 5 { cmd = $0; k = 6; next }
k == 6 {
  k = 0; alt = ""
  if ((getline alt < (td "/t" id)) <= 0) { close(td "/t" id); next }
  close(td "/t" id)
  if ((getline alt < (td "/a" id)) <= 0) alt = ""
  close(td "/a" id)
  printf "%s\037%s\037%s\037", sock, sess, b64($0, 1)
  encfile(td "/t" id); printf "\037"; encfile(td "/b" id)
  printf "\037%s\037%s\037%s\037%s\n", b64(cmd, 1), b64(pid == "" ? "" : tree(pid), 1), verdict(sock "\037" sid "\037"), alt
}' "$td/records"
true
