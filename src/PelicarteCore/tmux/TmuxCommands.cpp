#include "PelicarteCore/tmux/TmuxCommands.h"

#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/TmuxScripts.h"
#include "PelicarteCore/tmux/TmuxSocket.h"

#include <QByteArray>

namespace pelicarte {

namespace {

QString quoted(const QString& value) {
    return QLatin1Char('\'') + TmuxCommands::escape(value) + QLatin1Char('\'');
}

QString tmux(const TmuxCommands::Socket& socketName) {
    return QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
}

QString sessionOn(const QString& sessionName, const TmuxCommands::Socket& socketName) {
    return TmuxCommands::sessionTarget(sessionName, tmux(socketName));
}

QString paneOn(const QString& sessionName, const TmuxCommands::Socket& socketName) {
    return TmuxCommands::paneTarget(sessionName, tmux(socketName));
}

QString displayMessage(const QString& sessionName, const TmuxCommands::Socket& socketName,
                       const QString& format) {
    return tmux(socketName) + QStringLiteral("display-message ") + paneOn(sessionName, socketName) +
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

QString script(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Shell helpers shared by the sweep and the one-session sample. They hold no single quote, so
// the one-session body can itself go between single quotes.
const QString sharedHelpers = script(tmuxscripts::sessionHops);

// The sweep. Without a private temporary directory it prints nothing: it never falls back to a
// guessable name in a shared folder. Per session it starts only the two captures and the
// alternate-screen query; liveness, process trees and the Base64 fields come from one awk pass
// per socket and one at the end, since process starts dominate a sweep of many sessions.
const QString sweepScript =
    script(tmuxscripts::sweepPrologue) + sharedHelpers + script(tmuxscripts::sweep);

// The one-session sample body: no single quote anywhere. Without a private temporary file it
// skips the process walk (liveness unknown) instead of using a guessable name.
const QString sampleBody =
    script(tmuxscripts::samplePrologue) + sharedHelpers + script(tmuxscripts::sample);

// tmux reads "=name" loosely: "=$1" is the session with id $1 and "=a:b" is session "a". So the
// server lists its sessions and the shell compares each listed name with ours byte for byte;
// the target is the matching session's id, or "$", which tmux never resolves, so no match
// does nothing.
QString exactSessionId(const QString& sessionName, const QString& tmuxCall) {
    return QStringLiteral("$(") + tmuxCall +
           QStringLiteral(
               "-u list-sessions -F '#{session_id}:#{session_name}' 2>/dev/null | { while "
               "IFS= read -r l; do [ \"${l#*:}\" = ") +
           quoted(sessionName) +
           QStringLiteral(" ] && { printf %s \"${l%%:*}\"; exit; }; done; printf %s '$'; })");
}

} // namespace

QString TmuxCommands::sessionTarget(const QString& sessionName, const QString& tmuxCall) {
    return QStringLiteral("-t \"") + exactSessionId(sessionName, tmuxCall) + QLatin1Char('"');
}

QString TmuxCommands::paneTarget(const QString& sessionName, const QString& tmuxCall) {
    return QStringLiteral("-t \"") + exactSessionId(sessionName, tmuxCall) + QStringLiteral(":\"");
}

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
    return tmux(socketName) + QStringLiteral("has-session ") + sessionOn(sessionName, socketName) +
           QStringLiteral(" 2>/dev/null && echo present || echo missing");
}

QString TmuxCommands::killSession(const QString& name, const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("kill-session ") + sessionOn(name, socketName);
}

QString TmuxCommands::refreshClient(const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("refresh-client");
}

QString TmuxCommands::listClients(const QString& sessionName, const Socket& socketName) {
    return tmux(socketName) + QStringLiteral("list-clients ") + sessionOn(sessionName, socketName) +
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
    return tmux(socketName) + QStringLiteral("capture-pane ") + paneOn(sessionName, socketName) +
           QStringLiteral(" -p -e -S -") + QString::number(lines);
}

QString TmuxCommands::capturePaneScrollbackPlain(const QString& sessionName,
                                                 const Socket& socketName, int lines) {
    return tmux(socketName) + QStringLiteral("capture-pane ") + paneOn(sessionName, socketName) +
           QStringLiteral(" -p -S -") + QString::number(lines);
}

QString TmuxCommands::sendKeys(const QString& sessionName, const Socket& socketName,
                               const QStringList& keys) {
    return tmux(socketName) + QStringLiteral("send-keys ") + paneOn(sessionName, socketName) +
           QLatin1Char(' ') + keys.join(QLatin1Char(' '));
}

QString TmuxCommands::sendTextThenEnter(const QString& sessionName, const Socket& socketName,
                                        const QString& text) {
    // "--" ends the options, so a text that starts with "-" is typed instead of read as flags.
    // tmux reads an argument's trailing ";" as a command separator (and "\;" as ";"), so the
    // text's trailing semicolons travel as key codes instead.
    const QString sendKeys =
        tmux(socketName) + QStringLiteral("send-keys ") + paneOn(sessionName, socketName);
    qsizetype literal = text.size();
    while (literal > 0 && text[literal - 1] == u';')
        --literal;
    QString command = sendKeys + QStringLiteral(" -l -- ") + quoted(text.left(literal));
    if (literal < text.size())
        command += QStringLiteral("; ") + sendKeys + QStringLiteral(" -H") +
                   QStringLiteral(" 3b").repeated(text.size() - literal);
    return command + QStringLiteral("; sleep 0.5; ") + sendKeys + QStringLiteral(" Enter");
}

QString TmuxCommands::attach(const QString& sessionName, const Socket& socketName,
                             TmuxAttachPeerPolicy peerPolicy) {
    const bool detachPeers = peerPolicy == TmuxAttachPeerPolicy::takeOverByDetachingPeers;
    return tmux(socketName) + QStringLiteral("set-option -g history-limit ") +
           QStringLiteral("50000") +
           QStringLiteral(" \\; set-option -g mouse off \\; set-option -g set-titles on \\; "
                          "set-option -g set-titles-string '#T' \\; attach-session ") +
           (detachPeers ? QStringLiteral("-d ") : QString()) + sessionOn(sessionName, socketName);
}

// Fields are split by the unit separator, which tmux never prints raw in a name or title.
const QString TmuxCommands::listFormat =
    QStringLiteral("#{session_id}\x1f#{session_name}\x1f#{session_windows}\x1f#{session_attached}"
                   "\x1f#{session_created}\x1f#{session_activity}\x1f#{pane_current_command}"
                   "\x1f#{pane_title}");

const QString TmuxCommands::listSessions = QStringLiteral("tmux -u list-sessions -F '") +
                                           listFormat + QStringLiteral("' 2>/dev/null || true");

const QString TmuxCommands::listAllSessions =
    forEachSocket(QStringLiteral("tmux -u -L \"$name\" list-sessions -F \"$name\x1f") + listFormat +
                  QStringLiteral("\" 2>/dev/null"));

const QString TmuxCommands::remoteHostname =
    QStringLiteral("(hostname -f 2>/dev/null || hostname 2>/dev/null || uname -n 2>/dev/null || "
                   "true) | head -n 1");

const QString TmuxCommands::agentListJSON = QStringLiteral(
    R"X(bash -lc 'if command -v agent >/dev/null 2>&1; then agent list --json 2>/dev/null || printf "[]"; else printf "[]"; fi')X");

const QString TmuxCommands::fetchDeputyDirectoryScript =
    QStringLiteral("agent directory --json 2>/dev/null || true");

const QString TmuxCommands::paneWorkingDirs = forEachSocket(QStringLiteral(
    R"X(tmux -L "$name" list-panes -a -F "$name|#{session_name}|#{pane_current_path}" 2>/dev/null)X"));

const QString TmuxCommands::agentInstructionReadiness = script(tmuxscripts::instructionReadiness);

const QString TmuxCommands::paneAgentBindings = script(tmuxscripts::paneAgents);

QString TmuxCommands::findSessionAcrossSockets(const QString& sessionName) {
    const QString tmuxCall = QStringLiteral(R"X(tmux -L "$name" )X");
    return forEachSocket(tmuxCall + QStringLiteral("has-session ") +
                         TmuxCommands::sessionTarget(sessionName, tmuxCall) +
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
