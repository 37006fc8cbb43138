#include "PelicarteCore/tmux/TmuxCommands.h"

#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/TmuxSocket.h"

#include <QByteArray>

namespace pelicarte {

namespace {

QString quoted(const QString& value) {
    return QLatin1Char('\'') + TmuxCommands::escape(value) + QLatin1Char('\'');
}

// Session-scoped verbs take "=name"; pane-scoped verbs need "=name:" (the session's current
// window and its active pane), because tmux does not resolve a bare "=name" to a pane.
QString sessionTarget(const QString& sessionName) {
    return QStringLiteral("-t ") + quoted(QLatin1Char('=') + sessionName);
}

QString paneTarget(const QString& sessionName) {
    return QStringLiteral("-t ") + quoted(QLatin1Char('=') + sessionName + QLatin1Char(':'));
}

QString tmux(const TmuxCommands::Socket& socketName) {
    return QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
}

QString displayMessage(const QString& sessionName, const TmuxCommands::Socket& socketName,
                       const QString& format) {
    return tmux(socketName) + QStringLiteral("display-message ") + paneTarget(sessionName) +
           QStringLiteral(" -p '") + format + QLatin1Char('\'');
}

const QString socketDirectory =
    QStringLiteral(R"X(dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)")X");

// The loop over every socket in the user's socket directory, running body for each $name.
QString forEachSocket(const QString& body) {
    return socketDirectory +
           QStringLiteral(
               R"X(; if [ -d "$dir" ]; then   for s in "$dir"/*; do     [ -e "$s" ] || continue;     name=$(basename -- "$s");     )X") +
           body + QStringLiteral(";   done; fi; true");
}

// Shell helpers shared by the sweep and the one-session sample. They hold no single quote, so
// the one-session body can itself go between single quotes.
const QString sharedHelpers = QStringLiteral(R"SH(pl_hop() {
  iu=$(printf "%s\n" "$1" | grep -oE "[A-Za-z0-9._-]+@localhost" | head -n 1); iu=${iu%@localhost}
  is=$(printf "%s\n" "$1" | grep -oE "tmux -L [^ |]+" | head -n 1 | cut -d" " -f3)
  ie=$(printf "%s\n" "$1" | grep -oE "new -As [^ |]+" | head -n 1 | cut -d" " -f3 | tr . _)
}
)SH");

// The sweep. Without a private temporary directory it prints nothing: it never falls back to a
// guessable name in a shared folder. Per session it starts only the two captures and the
// alternate-screen query; liveness, process trees and the Base64 fields come from one awk pass
// per socket and one at the end, since process starts dominate a sweep of many sessions.
const QString sweepScript = QStringLiteral(R"SH(dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u 2>/dev/null)"
[ -d "$dir" ] || exit 0
td=$(mktemp -d 2>/dev/null) || exit 0
[ -n "$td" ] && [ -d "$td" ] || exit 0
trap 'rm -rf "$td"' EXIT
: > "$td/tree"; : > "$td/args"; : > "$td/hops"; : > "$td/live"; : > "$td/map"; : > "$td/records"
ps -eo pid=,ppid=,ucomm= > "$td/tree" 2>/dev/null || : > "$td/tree"
ps -eo pid=,args= > "$td/args" 2>/dev/null || : > "$td/args"
export TD="$td"
)SH") + sharedHelpers + QStringLiteral(R"SH(PL_LIB='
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
pl_args() { P="$1" awk 'BEGIN { p = ENVIRON["P"] } $1 == p { sub(/^[ \t]*[0-9]+[ \t]?/, ""); print; exit }' "$td/args"; }
for s in "$dir"/*; do
  [ -e "$s" ] || continue
  sock=$(basename -- "$s")
  tmux -L "$sock" list-panes -a -F '#{window_active}#{pane_active}|#{session_name}|#{pane_pid}|#{pane_current_command}|#{pane_title}' 2>/dev/null | grep '^11|' > "$td/panes_$sock"
  [ -s "$td/panes_$sock" ] || continue
  S="$sock" LC_ALL=C awk -F'|' "$PL_LIB"'
  BEGIN { loadtree(ENVIRON["TD"] "/tree"); s = ENVIRON["S"] }
  $2 == "" || $3 ~ /[^0-9]/ { next }
  {
    v = ""
    if ($3 != "") {
      c = walk($3, "class")
      if (c == "AGENT") v = "1"
      else if (c ~ /^HOP /) { print s "|" $2 "|" substr(c, 5) >> (ENVIRON["TD"] "/hopcand"); next }
    }
    print s "|" $2 "|" v >> (ENVIRON["TD"] "/live")
  }' "$td/panes_$sock"
done
if [ -s "$td/hopcand" ]; then
  while IFS= read -r l; do
    key=${l%|*}; line=$(pl_args "${l##*|}")
    case "$line" in
      *@localhost*)
        pl_hop "$line"
        if [ -n "$iu" ] && [ -n "$is" ] && [ -n "$ie" ]; then
          printf '%s|%s|%s|%s\n' "$key" "$iu" "$is" "$ie" >> "$td/hops"
          continue
        fi;;
    esac
    printf '%s|\n' "$key" >> "$td/live"
  done < "$td/hopcand"
fi
if [ -s "$td/hops" ]; then
  for iu in $(cut -d'|' -f3 "$td/hops" | sort -u); do
    sudo -n -u "$iu" true < /dev/null > /dev/null 2>&1 || continue
    U="$iu" awk -F'|' 'BEGIN { u = ENVIRON["U"] } $3 == u { print $4 "|" $5 }' "$td/hops" | sort -u |
      sudo -n -u "$iu" sh -c 'while IFS="|" read -r isock isess; do printf "%s|%s|%s\n" "$isock" "$isess" "$(tmux -L "$isock" display-message -t "=$isess:" -p "#{pane_pid}" 2>/dev/null < /dev/null)"; done' 2>/dev/null |
      while IFS= read -r l; do printf '%s|%s\n' "$iu" "$l"; done >> "$td/map"
  done
  while IFS='|' read -r sock session iu is ie; do
    v=""
    ip=$(K="$iu|$is|$ie|" awk 'BEGIN { k = ENVIRON["K"] } index($0, k) == 1 { print substr($0, length(k) + 1); exit }' "$td/map")
    case "$ip" in
      ''|*[!0-9]*) ;;
      *) v=$(R="$ip" LC_ALL=C awk "$PL_LIB"'BEGIN { loadtree(ENVIRON["TD"] "/tree"); print walk(ENVIRON["R"], "live") }');;
    esac
    printf '%s|%s|%s\n' "$sock" "$session" "$v" >> "$td/live"
  done < "$td/hops"
fi
i=0
for s in "$dir"/*; do
  [ -e "$s" ] || continue
  sock=$(basename -- "$s")
  [ -s "$td/panes_$sock" ] || continue
  while IFS='|' read -r flags session pid cmd title; do
    [ -n "$session" ] || continue
    case "$pid" in *[!0-9]*) continue;; esac
    i=$((i + 1))
    tmux -L "$sock" capture-pane -t "=$session:" -p -S -200 > "$td/t$i" 2>/dev/null < /dev/null
    [ -s "$td/t$i" ] || continue
    tmux -L "$sock" capture-pane -t "=$session:" -p -e -S -8 > "$td/b$i" 2>/dev/null < /dev/null
    tmux -L "$sock" display-message -t "=$session:" -p '#{alternate_on}' > "$td/a$i" 2>/dev/null < /dev/null
    printf 'R%s\n%s\n%s\n%s\n%s\n%s\n' "$i" "$sock" "$session" "$pid" "$cmd" "$title" >> "$td/records"
  done < "$td/panes_$sock"
done
[ -s "$td/records" ] || exit 0
LC_ALL=C awk "$PL_LIB"'
function b64(s, final,   n, m, i, r, a, b, c) {
  n = length(s); m = final ? n : n - n % 3; r = ""
  for (i = 1; i + 2 <= m; i += 3) {
    a = ord[substr(s, i, 1)]; b = ord[substr(s, i + 1, 1)]; c = ord[substr(s, i + 2, 1)]
    r = r substr(B, int(a / 4) + 1, 1) substr(B, (a % 4) * 16 + int(b / 16) + 1, 1) substr(B, (b % 16) * 4 + int(c / 64) + 1, 1) substr(B, c % 64 + 1, 1)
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
  td = ENVIRON["TD"]; loadtree(td "/tree"); loadargs(td "/args")
  while ((getline l < (td "/live")) > 0) live[++nl] = l
  close(td "/live")
}
k == 0 && /^R[0-9]+$/ { id = substr($0, 2); k = 1; next }
k == 1 { sock = $0; k = 2; next }
k == 2 { sess = $0; k = 3; next }
k == 3 { pid = $0; k = 4; next }
k == 4 { cmd = $0; k = 5; next }
k == 5 {
  k = 0; alt = ""
  if ((getline alt < (td "/a" id)) <= 0) alt = ""
  close(td "/a" id)
  printf "%s|%s|%s|", sock, sess, b64($0, 1)
  encfile(td "/t" id); printf "|"; encfile(td "/b" id)
  printf "|%s|%s|%s|%s\n", b64(cmd, 1), b64(pid == "" ? "" : tree(pid), 1), verdict(sock "|" sess "|"), alt
}' "$td/records"
true
)SH");

// The one-session sample body: no single quote anywhere. Without a private temporary file it
// skips the process walk (liveness unknown) instead of using a guessable name.
const QString sampleBody = QStringLiteral(R"SH(T=$(mktemp 2>/dev/null) || T=""
if [ -n "$T" ]; then trap "rm -f -- \"\$T\"" EXIT; ps -eo pid=,ppid=,ucomm= > "$T" 2>/dev/null; fi
)SH") + sharedHelpers + QStringLiteral(R"SH(pl_enc() { printf "%s" "$1" | base64 | tr -d "\n"; }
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
pid=$(tmux -L "$sock" display-message -t "=$session:" -p "#{pane_pid}" 2>/dev/null)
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
title=$(tmux -L "$sock" display-message -t "=$session:" -p "#{pane_title}" 2>/dev/null)
tl=$(tmux -L "$sock" capture-pane -t "=$session:" -p -S -200 2>/dev/null | base64 | tr -d "\n")
if [ -n "$tl" ]; then
  bot=$(tmux -L "$sock" capture-pane -t "=$session:" -p -e -S -8 2>/dev/null | base64 | tr -d "\n")
  cmd=$(tmux -L "$sock" display-message -t "=$session:" -p "#{pane_current_command}" 2>/dev/null)
  alt=$(tmux -L "$sock" display-message -t "=$session:" -p "#{alternate_on}" 2>/dev/null)
  args=""
  for p in $tree; do args="$args $(ps -o args= -p "$p" 2>/dev/null)"; done
  printf "%s|%s|%s|%s|%s|%s|%s|%s|%s\n" "$sock" "$session" "$(pl_enc "$title")" "$tl" "$bot" "$(pl_enc "$cmd")" "$(pl_enc "$args")" "$live" "$alt"
fi
true
)SH");

} // namespace

QString TmuxCommands::escape(const QString& value) {
    QString result = value;
    return result.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
}

QString TmuxCommands::socketArgument(const Socket& socketName) {
    if (TmuxSocket::isDefault(socketName)) {
        return {};
    }
    return QStringLiteral("-L ") + quoted(*socketName) + QLatin1Char(' ');
}

QString TmuxCommands::base64Transport(const QString& script) {
    return QStringLiteral("echo '") + QString::fromLatin1(script.toUtf8().toBase64()) +
           QStringLiteral("' | base64 -d | sh");
}

QString TmuxCommands::hasSession(const QString& sessionName, const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("has-session ") + sessionTarget(sessionName) +
           QStringLiteral(" 2>/dev/null && echo present || echo missing");
}

QString TmuxCommands::killSession(const QString& name, const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("kill-session ") + sessionTarget(name);
}

QString TmuxCommands::refreshClient(const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("refresh-client");
}

QString TmuxCommands::listClients(const QString& sessionName, const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("list-clients ") + sessionTarget(sessionName) +
           QStringLiteral(" -F '#{client_tty}'");
}

QString TmuxCommands::paneIsAlternate(const QString& sessionName, const Socket& socketName) {
    return displayMessage(sessionName, socketName, QStringLiteral("#{alternate_on}"));
}

QString TmuxCommands::paneLayoutInfo(const QString& sessionName, const Socket& socketName) {
    return displayMessage(sessionName, socketName,
                          QStringLiteral("#{window_panes}:#{session_windows}"));
}

QString TmuxCommands::capturePaneScrollback(const QString& sessionName, const Socket& socketName,
                                            int lines) {
    return tmux(socketName) + QStringLiteral("capture-pane ") + paneTarget(sessionName) +
           QStringLiteral(" -p -e -S -") + QString::number(lines);
}

QString TmuxCommands::capturePaneScrollbackPlain(const QString& sessionName,
                                                 const Socket& socketName, int lines) {
    return tmux(socketName) + QStringLiteral("capture-pane ") + paneTarget(sessionName) +
           QStringLiteral(" -p -S -") + QString::number(lines);
}

QString TmuxCommands::sendKeys(const QString& sessionName, const Socket& socketName,
                               const QStringList& keys) {
    return tmux(socketName) + QStringLiteral("send-keys ") + paneTarget(sessionName) +
           QLatin1Char(' ') + keys.join(QLatin1Char(' '));
}

QString TmuxCommands::sendTextThenEnter(const QString& sessionName, const Socket& socketName,
                                        const QString& text) {
    // "--" ends the options, so a text that starts with "-" is typed instead of read as flags.
    return tmux(socketName) + QStringLiteral("send-keys ") + paneTarget(sessionName) +
           QStringLiteral(" -l -- ") + quoted(text) + QStringLiteral("; sleep 0.5; ") +
           tmux(socketName) + QStringLiteral("send-keys ") + paneTarget(sessionName) +
           QStringLiteral(" Enter");
}

QString TmuxCommands::attach(const QString& sessionName, const Socket& socketName,
                             TmuxAttachPeerPolicy peerPolicy) {
    const bool detachPeers = peerPolicy == TmuxAttachPeerPolicy::takeOverByDetachingPeers;
    return tmux(socketName) + QStringLiteral("set-option -g history-limit ") +
           QStringLiteral("50000") +
           QStringLiteral(" \\; set-option -g mouse off \\; set-option -g set-titles on \\; "
                          "set-option -g set-titles-string '#T' \\; attach-session ") +
           (detachPeers ? QStringLiteral("-d ") : QString()) + sessionTarget(sessionName);
}

const QString TmuxCommands::listFormat =
    QStringLiteral("#{session_name}|#{session_windows}|#{session_attached}|#{session_created}|"
                   "#{session_activity}|#{pane_current_command}|#{pane_title}");

const QString TmuxCommands::listSessions = QStringLiteral("tmux list-sessions -F '") + listFormat +
                                           QStringLiteral("' 2>/dev/null || true");

const QString TmuxCommands::listAllSessions =
    forEachSocket(QStringLiteral(R"X(tmux -L "$name" list-sessions -F "$name|)X") + listFormat +
                  QStringLiteral(R"X(" 2>/dev/null)X"));

const QString TmuxCommands::remoteHostname =
    QStringLiteral("(hostname -f 2>/dev/null || hostname 2>/dev/null || uname -n 2>/dev/null || "
                   "true) | head -n 1");

const QString TmuxCommands::agentListJSON = QStringLiteral(
    R"X(bash -lc 'if command -v agent >/dev/null 2>&1; then agent list --json 2>/dev/null || printf "[]"; else printf "[]"; fi')X");

const QString TmuxCommands::fetchDeputyDirectoryScript =
    QStringLiteral("agent directory --json 2>/dev/null || true");

const QString TmuxCommands::paneWorkingDirs = forEachSocket(QStringLiteral(
    R"X(tmux -L "$name" list-panes -a -F "$name|#{session_name}|#{pane_current_path}" 2>/dev/null)X"));

const QString TmuxCommands::agentInstructionReadiness =
    QStringLiteral(R"SH(pli_probe_instruction() {
  if [ -f "$2" ]; then
    size=$(stat -c %s "$2" 2>/dev/null || stat -f %z "$2" 2>/dev/null || echo 0)
    mtime=$(stat -c %Y "$2" 2>/dev/null || stat -f %m "$2" 2>/dev/null || true)
    printf "present\t%s\t%s\t%s\n" "$1" "$mtime" "$size"
  else
    printf "missing\t%s\t\t\n" "$1"
  fi
}
pli_probe_instruction claude "$HOME/.claude/CLAUDE.md"
pli_probe_instruction codex "$HOME/.codex/AGENTS.md"
pli_probe_instruction gemini "$HOME/.gemini/GEMINI.md"
pli_probe_instruction qwen "$HOME/.qwen/QWEN.md"
true)SH");

const QString TmuxCommands::paneAgentBindings = QStringLiteral(R"SH(pl_agent_of() {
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
)SH") + socketDirectory + QStringLiteral(R"SH(
if [ -d "$dir" ]; then
  for s in "$dir"/*; do
    [ -e "$s" ] || continue
    sock=$(basename -- "$s")
    tmux -L "$sock" list-panes -a -F "#{session_name}|#{pane_pid}" 2>/dev/null | while IFS="|" read -r sess pid; do
      case "$pid" in ''|*[!0-9]*) continue;; esac
      a=$(pl_pane_agent "$pid")
      [ -n "$a" ] && printf "%s|%s|%s\n" "$sock" "$sess" "$a"
    done
  done
fi
true)SH");

QString TmuxCommands::findSessionAcrossSockets(const QString& sessionName) {
    return forEachSocket(QStringLiteral(R"X(tmux -L "$name" has-session )X") +
                         sessionTarget(sessionName) +
                         QStringLiteral(R"X( 2>/dev/null && { echo "$name"; exit 0; })X"));
}

QString TmuxCommands::captureAllPaneTails() {
    return base64Transport(sweepScript);
}

std::optional<QString> TmuxCommands::samplePaneTail(const QString& sessionName,
                                                    const Socket& socketName) {
    const QString socket =
        socketName && !socketName->isEmpty() ? *socketName : TmuxSocket::defaultName;
    if (!AgentResumeScriptParser::isSafeToken(sessionName) ||
        !AgentResumeScriptParser::isSafeToken(socket)) {
        return std::nullopt;
    }
    return QStringLiteral("sock=\"") + socket + QStringLiteral("\"\nsession=\"") + sessionName +
           QStringLiteral("\"\n") + sampleBody;
}

} // namespace pelicarte
