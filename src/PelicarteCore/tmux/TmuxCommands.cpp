#include "PelicarteCore/tmux/TmuxCommands.h"

#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/TmuxPrograms.h"
#include "PelicarteCore/tmux/TmuxScripts.h"
#include "PelicarteCore/tmux/TmuxSocket.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace pelicarte {

namespace {

QString quoted(const QString& value) {
    return QLatin1Char('\'') + TmuxCommands::escape(value) + QLatin1Char('\'');
}

QString tmux(const TmuxCommands::Socket& socketName) {
    return QStringLiteral("tmux ") + TmuxCommands::socketArgument(socketName);
}

// "tmux " and, for any non-empty socket name ("default" too), its "-L" and a blank.
QString tmuxOnNamedSocket(const TmuxCommands::Socket& socketName) {
    QString call = QStringLiteral("tmux ");
    if (socketName && !socketName->isEmpty())
        call += QStringLiteral("-L ") + quoted(*socketName) + QLatin1Char(' ');
    return call;
}

// The new detached session as "new-session -d [-A] -s '<name>'", its name kept from formats.
QString newSessionNamed(const QString& sessionName, bool reuse = false) {
    return QStringLiteral("new-session -d ") + (reuse ? QStringLiteral("-A ") : QString()) +
           QStringLiteral("-s ") + quoted(TmuxCommands::formatLiteral(sessionName));
}

QString loadBufferOn(const QString& tmuxCall, const QString& buffer, const QString& text) {
    return QStringLiteral("printf '%s' '") + QString::fromLatin1(text.toUtf8().toBase64()) +
           QStringLiteral("' | base64 -d | ") + tmuxCall + QStringLiteral("load-buffer -b ") +
           quoted(buffer) + QStringLiteral(" -");
}

QString pasteBufferOn(const QString& tmuxCall, const QString& target, const QString& buffer) {
    return tmuxCall + QStringLiteral("paste-buffer ") + target + QStringLiteral(" -b ") +
           quoted(buffer);
}

QString deleteBufferOn(const QString& tmuxCall, const QString& buffer) {
    return tmuxCall + QStringLiteral("delete-buffer -b ") + quoted(buffer) +
           QStringLiteral(" 2>/dev/null; true");
}

// Loads the text into the named buffer, pastes it, presses Enter and deletes the buffer.
QStringList pasteThenEnterSteps(const QString& text, const QString& buffer, const QString& tmuxCall,
                                const QString& target) {
    return {loadBufferOn(tmuxCall, buffer, text), pasteBufferOn(tmuxCall, target, buffer),
            tmuxCall + QStringLiteral("send-keys ") + target + QStringLiteral(" Enter"),
            deleteBufferOn(tmuxCall, buffer)};
}

// The text typed into the session as one send-keys argument, then Enter.
QString typedThenEnter(const QString& sessionName, const TmuxCommands::Socket& socketName,
                       const QString& text) {
    const QString call = tmuxOnNamedSocket(socketName);
    return call + QStringLiteral("send-keys ") + TmuxCommands::sessionTarget(sessionName, call) +
           QLatin1Char(' ') + quoted(text) + QStringLiteral(" Enter");
}

// Trimmed; none when blank.
std::optional<QString> trimmedOrNone(const std::optional<QString>& value) {
    const QString trimmed = value.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

const QString markDoneSessionVariable = QStringLiteral("pelicarte_markdone_session");

QString markDoneBufferSuffix(const QString& sessionName) {
    QString suffix;
    for (const char32_t scalar : sessionName.toUcs4())
        suffix +=
            QChar::isLetterOrNumber(scalar) ? QString::fromUcs4(&scalar, 1) : QStringLiteral("-");
    return suffix;
}

// The session's id, taken once before the first step ("$" matches no session).
QString markDonePinSession(const QString& sessionName, const QString& tmuxCall) {
    return markDoneSessionVariable + QStringLiteral("=$(") + tmuxCall +
           QStringLiteral("display-message -p ") +
           TmuxCommands::sessionTarget(sessionName, tmuxCall) +
           QStringLiteral(" '#{session_id}' 2>/dev/null) || ") + markDoneSessionVariable +
           QStringLiteral("='$'");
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

// The user's tmux socket folder in dir. Where /proc has the shell's status, its effective uid
// (what id -u prints) is read from there by the shell itself, since a program start is most of
// what a short script costs the server.
const QString socketDirectory = QStringLiteral(
    R"X(pl_uid=; [ -r /proc/self/status ] && while read -r pl_k pl_r pl_e pl_x; do [ "$pl_k" = Uid: ] && pl_uid=$pl_e && break; done < /proc/self/status; dir="${TMUX_TMPDIR:-/tmp}/tmux-${pl_uid:-$(id -u 2>/dev/null)}")X");

// The loop over every socket in the user's socket directory, running body for each $name.
QString forEachSocket(const QString& body) {
    return socketDirectory +
           QStringLiteral(
               R"X(; if [ -d "$dir" ]; then   for s in "$dir"/*; do     [ -e "$s" ] || continue;     name=${s##*/};     )X") +
           body + QStringLiteral(";   done; fi; true");
}

QString script(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Shell helpers shared by the sweep and the one-session sample. They hold no single quote, so
// the one-session body can itself go between single quotes.
const QString sharedHelpers = script(tmuxscripts::sessionHops);

// The sweep. Without a private temporary directory it prints nothing: it never falls back to a
// guessable name in a shared folder. It starts no program per session, since process starts
// dominate a sweep of many sessions: the captures of a socket run as one tmux command file, the
// alternate-screen flag comes with the pane listing, and liveness, process trees and the escaped
// fields come from one awk pass over the panes of every socket and one at the end.
const QString sweepScript = socketDirectory + QLatin1Char('\n') + script(tmuxscripts::procTable) +
                            script(tmuxscripts::sweepPrologue) + sharedHelpers +
                            script(tmuxscripts::sweep);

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

// The discovery scripts share their helpers and hand them whole to the programs they run as
// another user, so the helpers travel as text in PL_LIB as well as being defined. The text stands
// between single quotes rather than in a here-document, which would cost a program to read.
const QString discoveryLibrary =
    QStringLiteral("PL_LIB=") +
    quoted(script(tmuxscripts::sessionHops) + script(tmuxscripts::exactSession) +
           script(tmuxscripts::procTable) + script(tmuxscripts::discoveryLib)) +
    QStringLiteral("\neval \"$PL_LIB\"\n") + socketDirectory + QLatin1Char('\n');

// The process table of the listed panes, once for the command, for the scripts that walk it.
const QString processTable = QStringLiteral("pl_table\n");
// That and the command lines in it that may hold a relay or a user switch, for the scripts that
// follow them.
const QString processTableAndHopLines =
    processTable + QStringLiteral("HOP_LINES=$(pl_hop_lines)\n");

// Every pane of every socket, for the scripts that find a process's pane, and the sockets, for
// those that visit them; the agent files, the bindings and the working folders need each pane's
// folder and state too (as PL_PANE_AWK reads them), which the titles script leaves aside. One
// list of the panes serves them all, since a tmux client costs the server a program and a client
// of its tmux server.
QString paneIndexWith(const QString& arguments) {
    return QStringLiteral("PL_SOCKETS=$(pl_sockets)\nidx=$NL\npl_index \"$PL_SOCKETS\"") +
           arguments + QLatin1Char('\n');
}
const QString paneStates = QStringLiteral(
    " \"$US#{pane_current_path}$US#{pid}.#{pane_id}.#{pane_pid}.#{pane_current_command}\"");
// The titles script's listing of the sessions, into PL_TITLES, from the same pane index.
const QString titleFields = QStringLiteral(" \"$PL_TITLE_FORMAT\"");
const QString paneIndexWithTitles =
    QStringLiteral("PL_TITLES=\n") + paneIndexWith(QStringLiteral(" '' '' ''") + titleFields);
const QString paneIndexWithStates = paneIndexWith(paneStates);
// paneIndexWithStates that lists the sessions too, as listAllSessions does, into PL_LISTING, and
// for the titles script into PL_TITLES. A function, since it reads listFormat, which is defined
// further down.
QString paneIndexListingSessions() {
    return QStringLiteral("PL_LISTING=\nPL_TITLES=\n") +
           paneIndexWith(paneStates + QLatin1Char(' ') + quoted(TmuxCommands::listFormat) +
                         QLatin1Char(' ') +
                         quoted(QLatin1String(TmuxCommands::listingFailureMarker)) + titleFields);
}

QString discoveryScript(const QString& body) {
    return TmuxCommands::base64Transport(discoveryLibrary + body);
}

const QString sidecarTitlesBody = script(tmuxscripts::sidecarTitles);

// The states of the panes whose answers the caller keeps, for a pane-walking script; they stand
// between single quotes, so any other character sends none.
QString boundStatesLine(const QString& boundStates) {
    static const QRegularExpression stateCharacters(QStringLiteral("^[A-Za-z0-9.%_ -]+$"));
    if (!stateCharacters.match(boundStates).hasMatch())
        return {};
    return QStringLiteral("PL_BOUND='") + boundStates + QStringLiteral("'\n");
}

QString agentSessionIdsBody(const QString& boundStates) {
    return boundStatesLine(boundStates) + script(tmuxscripts::agentSessionIds);
}

QString paneAgentBindingsBody(const QString& boundStates) {
    return boundStatesLine(boundStates) + script(tmuxscripts::paneAgents);
}

const QString paneWorkingDirsBody = script(tmuxscripts::paneDirs);

// The child-count pass's reads as parts of together, after paneIndexWithStates.
QStringList paneExtrasParts(const QString& boundStates,
                            const QString& agentList = TmuxCommands::agentListJSON) {
    return {agentList, paneAgentBindingsBody(boundStates), paneWorkingDirsBody};
}

// The agent tool's list, or an empty list where it is missing or fails; a failure prints failed
// after the list on a line of its own.
QString agentListThen(const QString& failed) {
    return QStringLiteral(
               R"X(if command -v agent >/dev/null 2>&1; then agent list --json 2>/dev/null || printf "[])X") +
           failed + QStringLiteral(R"X("; else printf "[]"; fi)X");
}

// For each client of the socket $name whose environment holds the attach variable: the own-client
// marker, the socket, the session and the variable's value. Only lines that start with a process
// id are read, a few hundred at most, so a server answering with anything else costs no program
// start per line; a server without clients, the most common, costs none for reading them.
QString ownClientLines() {
    return QStringLiteral(
               "pl_clients=$(tmux -u -L \"$name\" list-clients -F "
               "'#{client_pid}\x1f#{session_name}' "
               "2>/dev/null); [ -z \"$pl_clients\" ] || printf '%s\\n' \"$pl_clients\" | "
               "grep -a '^[0-9][0-9]*\x1f' | head -n 256 | while IFS=$(printf "
               "'\\037') read -r pl_pid pl_sess; do pl_mark=$(tr '\\0' '\\n' < "
               "\"/proc/$pl_pid/environ\" 2>/dev/null | grep -a -m 1 '^") +
           QLatin1String(TmuxCommands::attachVariable) +
           QStringLiteral("='); [ -n \"$pl_mark\" ] && printf '%s\\037%s\\037%s\\037%s\\n' '") +
           QLatin1String(TmuxCommands::ownClientMarker) +
           QStringLiteral("' \"$name\" \"$pl_sess\" \"${pl_mark#*=}\"; done");
}

// The round's listing names the application's own clients as listAllSessions does.
QString ownClientsOfEverySocket() {
    return QStringLiteral("printf '%s\\n' \"$PL_SOCKETS\" | while IFS= read -r name; do [ -n "
                          "\"$name\" ] || continue; ") +
           ownClientLines() + QStringLiteral("; done");
}

} // namespace

const QString TmuxCommands::discoverSidecarTitles =
    discoveryScript(paneIndexWithTitles + processTableAndHopLines + sidecarTitlesBody);

const QString TmuxCommands::discoverAgentSessionIds = discoverAgentSessionIdsKeeping({});

QString TmuxCommands::discoverAgentSessionIdsKeeping(const QString& boundStates) {
    return QStringLiteral("{ kctmux --pelicarte-session-identities 2>/dev/null || true; ") +
           discoveryScript(paneIndexWithStates + processTableAndHopLines +
                           agentSessionIdsBody(boundStates)) +
           QStringLiteral("; }");
}

QString TmuxCommands::discoveryRound(const QString& filesBound, const QString& bindingsBound,
                                     const QString& titlesBound, const QString& agentList) {
    return discoveryScript(
        paneIndexListingSessions() + processTableAndHopLines +
        together(QStringList{
                     QStringLiteral("printf %s \"$PL_LISTING\"; ") + ownClientsOfEverySocket(),
                     boundStatesLine(titlesBound) + sidecarTitlesBody,
                     QStringLiteral("kctmux --pelicarte-session-identities 2>/dev/null || true\n") +
                         agentSessionIdsBody(filesBound)} +
                 paneExtrasParts(bindingsBound, agentList)));
}

QString TmuxCommands::paneExtras(const QString& boundStates) {
    return discoveryScript(paneIndexWithStates + processTable +
                           together(paneExtrasParts(boundStates)));
}

QString TmuxCommands::paneAgentBindings(const QString& boundStates) {
    return discoveryScript(paneIndexWithStates + processTable + paneAgentBindingsBody(boundStates));
}

const QString TmuxCommands::paneWorkingDirs =
    discoveryScript(paneIndexWithStates + paneWorkingDirsBody);

const QString TmuxCommands::listCrossAccountPairings =
    discoveryScript(script(tmuxscripts::crossAccountPairings));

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

QString TmuxCommands::pressEnter(const QString& sessionName, const Socket& socketName) {
    return sendKeys(sessionName, socketName, {QStringLiteral("Enter")});
}

QString TmuxCommands::typeLiterally(const QString& sendKeys, const QString& text) {
    // "--" ends the options, so a text that starts with "-" is typed instead of read as flags.
    // tmux reads an argument's trailing ";" as a command separator (and "\;" as ";"), so the
    // text's trailing semicolons travel as key codes instead.
    qsizetype literal = text.size();
    while (literal > 0 && text[literal - 1] == u';')
        --literal;
    QString command = sendKeys + QStringLiteral(" -l -- ") + quoted(text.left(literal));
    if (literal < text.size())
        command += QStringLiteral("; ") + sendKeys + QStringLiteral(" -H") +
                   QStringLiteral(" 3b").repeated(text.size() - literal);
    return command;
}

QString TmuxCommands::sendTextThenEnter(const QString& sessionName, const Socket& socketName,
                                        const QString& text) {
    const QString sendKeys =
        tmux(socketName) + QStringLiteral("send-keys ") + paneOn(sessionName, socketName);
    return typeLiterally(sendKeys, text) + QStringLiteral("; sleep 0.5; ") + sendKeys +
           QStringLiteral(" Enter");
}

QString TmuxCommands::formatLiteral(const QString& value) {
    QString literal = value;
    literal.replace(QLatin1Char('#'), QStringLiteral("##"));
    if (literal.endsWith(QLatin1Char(';')))
        literal.insert(literal.size() - 1, QLatin1Char('\\'));
    return literal;
}

std::optional<QString> TmuxCommands::storedName(const QString& name) {
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('$')))
        return std::nullopt;
    QString stored = name;
    return stored.replace(QLatin1Char(':'), QLatin1Char('_'))
        .replace(QLatin1Char('.'), QLatin1Char('_'));
}

// The options go to the attached session alone, so the person's other sessions and clients keep
// their own; history-limit counts for panes made after it. The session's id is looked up once.
// tmux replaces the shell, so the terminal ends when tmux's client does.
QString TmuxCommands::attach(const QString& sessionName, const Socket& socketName,
                             TmuxAttachPeerPolicy peerPolicy) {
    const bool detachPeers = peerPolicy == TmuxAttachPeerPolicy::takeOverByDetachingPeers;
    const QString variable = QStringLiteral("pelicarte_attach_session");
    const QString target = QStringLiteral("-t \"$") + variable + QLatin1Char('"');
    const auto set = [&](const QString& option) {
        return QStringLiteral("set-option ") + target + QLatin1Char(' ') + option +
               QStringLiteral(" \\; ");
    };
    return variable + QStringLiteral("=\"") + exactSessionId(sessionName, tmux(socketName)) +
           QStringLiteral("\"; exec ") + tmux(socketName) +
           set(QStringLiteral("history-limit 50000")) + set(QStringLiteral("mouse off")) +
           set(QStringLiteral("set-titles on")) + set(QStringLiteral("set-titles-string '#T'")) +
           QStringLiteral("attach-session ") + (detachPeers ? QStringLiteral("-d ") : QString()) +
           target;
}

QString TmuxCommands::tmuxSessionPresenceProbe(const QString& sessionName,
                                               const Socket& socketName) {
    QString probe = QStringLiteral("tmux -u");
    if (socketName && !socketName->isEmpty())
        probe += QStringLiteral(" -L ") + quoted(*socketName);
    return probe +
           QStringLiteral(" list-sessions -F '#{session_name}' 2>/dev/null | grep -Fx -- ") +
           quoted(sessionName) + QStringLiteral(" && echo FOUND || echo MISSING");
}

QString TmuxCommands::createSessionBundledCommand(const QString& sessionName,
                                                  const QString& command) {
    const QString launcher = command.trimmed();
    const QString named = QStringLiteral("-s ") + quoted(formatLiteral(sessionName));
    if (launcher.isEmpty())
        return QStringLiteral("tmux new-session -d ") + named;
    const QString sendKeys = QStringLiteral("tmux send-keys -t \"$sid:\"");
    return QStringLiteral("sid=$(tmux new-session -d -P -F '#{session_id}' ") + named +
           QStringLiteral(") && { ") + typeLiterally(sendKeys, launcher) + QStringLiteral("; ") +
           sendKeys + QStringLiteral(" Enter; }");
}

// Three shells read the address: the one running tmux, tmux's own and the login shell.
QString TmuxCommands::newTokenAccountSession(const QString& sessionName, const QString& email) {
    const QString signIn = QStringLiteral("kctoken use ") + quoted(email);
    return tmuxOnNamedSocket(QStringLiteral("kc")) + newSessionNamed(sessionName) +
           QLatin1Char(' ') + quoted(QStringLiteral("bash -lc ") + quoted(signIn));
}

std::optional<QString> TmuxCommands::newLauncherNextSession(const QString& sessionName,
                                                            const QString& launcher,
                                                            ExistingSession existing) {
    if (!AgentResumeScriptParser::isSafeToken(launcher))
        return std::nullopt;
    return tmuxOnNamedSocket(launcher) +
           newSessionNamed(sessionName, existing == ExistingSession::reuse) +
           QStringLiteral(" 'bash -lc \"") + launcher + QStringLiteral(" next\"'");
}

QString TmuxCommands::buildQuickRecoverCommand(const QString& tmuxSessionName,
                                               const QString& kcrPath, const QString& targetValue,
                                               const OptionalText& remoteUser, bool useRescuePath) {
    QString inner = kcrPath;
    if (const std::optional<QString> user = trimmedOrNone(remoteUser))
        inner += QStringLiteral(" --remote ") + quoted(*user);
    inner += QLatin1Char(' ');
    if (useRescuePath)
        inner += QStringLiteral("next ");
    inner += quoted(targetValue);
    if (useRescuePath)
        inner += QStringLiteral(" 1-200");
    return QStringLiteral("tmux ") + newSessionNamed(tmuxSessionName) + QLatin1Char(' ') +
           quoted(inner);
}

std::optional<QString> TmuxCommands::buildAgentRecoverCommand(const QString& tmuxSessionName,
                                                              const QString& resumeLauncher,
                                                              const QString& sessionId,
                                                              const OptionalText& ownerUser,
                                                              const OptionalText& profile) {
    if (!AgentResumeScriptParser::isSafeToken(resumeLauncher) ||
        !AgentResumeScriptParser::isSafeToken(sessionId))
        return std::nullopt;
    QStringList tokens{resumeLauncher};
    if (const std::optional<QString> owner = trimmedOrNone(ownerUser)) {
        if (!AgentResumeScriptParser::isSafeToken(*owner))
            return std::nullopt;
        tokens.append(*owner);
    }
    if (const std::optional<QString> named = trimmedOrNone(profile)) {
        if (!AgentResumeScriptParser::isSafeToken(*named))
            return std::nullopt;
        tokens << QStringLiteral("--profile") << *named;
    }
    tokens.append(sessionId);
    return QStringLiteral("tmux ") + newSessionNamed(tmuxSessionName) +
           QStringLiteral(" 'bash -lc \"") + tokens.join(QLatin1Char(' ')) + QStringLiteral("\"'");
}

std::optional<QString> TmuxCommands::selectionDigitKeystrokeCommand(const QString& sessionName,
                                                                    int digit,
                                                                    const Socket& socketName) {
    if (digit < 1 || digit > 9)
        return std::nullopt;
    return sendKeys(sessionName, socketName,
                    {QStringLiteral("-l"), quoted(QString::number(digit))});
}

QString TmuxCommands::loadBuffer(const Socket& socketName, const QString& buffer,
                                 const QString& text) {
    return loadBufferOn(tmux(socketName), buffer, text);
}

QString TmuxCommands::pasteBuffer(const QString& sessionName, const Socket& socketName,
                                  const QString& buffer) {
    return pasteBufferOn(tmux(socketName), paneOn(sessionName, socketName), buffer);
}

QString TmuxCommands::deleteBuffer(const Socket& socketName, const QString& buffer) {
    return deleteBufferOn(tmux(socketName), buffer);
}

QString TmuxCommands::buildInPlaceResumeSendKeys(const QString& tmuxSessionName,
                                                 const QString& resumeCommand,
                                                 const Socket& socketName) {
    return typedThenEnter(tmuxSessionName, socketName, resumeCommand);
}

QString TmuxCommands::buildResumeOnAnotherAccountCommand(const QString& tmuxSessionName,
                                                         const QString& sessionId,
                                                         const QString& account,
                                                         const Socket& socketName,
                                                         int exitToResumeDelaySeconds) {
    const QString trimmed = account.trimmed();
    const QString launcher = trimmed.isEmpty() || trimmed == QLatin1String("next")
                                 ? QStringLiteral("kcr next ") + quoted(sessionId)
                                 : QStringLiteral("kcr --remote ") + quoted(trimmed) +
                                       QLatin1Char(' ') + quoted(sessionId);
    return typedThenEnter(tmuxSessionName, socketName, QStringLiteral("/exit")) +
           QStringLiteral("; sleep ") + QString::number(exitToResumeDelaySeconds) +
           QStringLiteral("; ") + typedThenEnter(tmuxSessionName, socketName, launcher);
}

QString TmuxCommands::buildMarkDoneCommand(const QString& tmuxSessionName, const QString& doneName,
                                           const Socket& socketName, int exitDelaySeconds,
                                           const AgentProfile& agentProfile) {
    const QString call = tmuxOnNamedSocket(socketName);
    const QString target = QStringLiteral("-t \"$") + markDoneSessionVariable + QLatin1Char('"');
    const QString suffix = markDoneBufferSuffix(tmuxSessionName);
    QStringList steps;
    if (agentProfile.renameCommand) {
        if (agentProfile.renameTakesInlineArgument) {
            steps +=
                pasteThenEnterSteps(*agentProfile.renameCommand + QLatin1Char(' ') + doneName,
                                    QStringLiteral("pelicarte-markdone-") + suffix, call, target);
        } else {
            steps += pasteThenEnterSteps(*agentProfile.renameCommand,
                                         QStringLiteral("pelicarte-markdone-cmd-") + suffix, call,
                                         target);
            steps.append(QStringLiteral("sleep 1"));
            steps += pasteThenEnterSteps(
                doneName, QStringLiteral("pelicarte-markdone-arg-") + suffix, call, target);
        }
    }
    if (agentProfile.supportsExitCommand)
        steps << QStringLiteral("sleep ") + QString::number(exitDelaySeconds)
              << call + QStringLiteral("send-keys ") + target + QLatin1Char(' ') +
                     quoted(QStringLiteral("/exit")) + QStringLiteral(" Enter");
    if (!steps.isEmpty())
        steps.prepend(markDonePinSession(tmuxSessionName, call));
    return steps.join(QStringLiteral("; "));
}

const QString TmuxCommands::sessionNamesBegin = QStringLiteral("PELICARTE-SESSIONS-BEGIN");
const QString TmuxCommands::sessionNamesEnd = QStringLiteral("PELICARTE-SESSIONS-END");

QString TmuxCommands::sessionNamesProbe(const Socket& socketName) {
    return QStringLiteral("echo ") + sessionNamesBegin + QStringLiteral("; ") +
           tmuxOnNamedSocket(socketName) +
           QStringLiteral("-u list-sessions -F '#{session_name}' 2>/dev/null; echo ") +
           sessionNamesEnd;
}

// Fields are split by the unit separator, which tmux never prints raw in a name or title. A
// program sets its pane's title, up to a mebibyte of it: tmux cuts it to 256 characters here, as
// every script that reads titles does, so that no pane can push a listing past its ceiling.
const QString TmuxCommands::listFormat =
    QStringLiteral("#{session_id}\x1f#{session_name}\x1f#{session_windows}\x1f#{session_attached}"
                   "\x1f#{session_created}\x1f#{session_activity}\x1f#{pane_current_command}"
                   "\x1f#{=256:pane_title}");

const QString TmuxCommands::listSessions = QStringLiteral("tmux -u list-sessions -F '") +
                                           listFormat + QStringLiteral("' 2>/dev/null || true");

// A socket whose server is gone lists nothing; any other failure prints the failure marker with
// the socket's name, so a socket that could not answer is never read as one without sessions.
// The clients the application attached are named apart, so that they are not taken for someone
// else's.
const QString TmuxCommands::listAllSessions = forEachSocket(
    QStringLiteral("if ! { err=$(tmux -u -L \"$name\" list-sessions -F \"$name\x1f") + listFormat +
    QStringLiteral("\" 2>&1 1>&3 3>&-); } 3>&1; then case \"$err\" in *\"no server running "
                   "on \"*|*\"(No such file or directory)\"*) ;; *) printf '%s\\037%s\\n' '") +
    QLatin1String(listingFailureMarker) + QStringLiteral("' \"$name\";; esac; fi; ") +
    ownClientLines());

const QString& TmuxCommands::attachToken() {
    static const QString token = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return token;
}

// The first line is read by the shell, not by head: a program less.
const QString TmuxCommands::remoteHostname =
    QStringLiteral("{ hostname -f 2>/dev/null || hostname 2>/dev/null || uname -n 2>/dev/null || "
                   "true; } | { IFS= read -r h; printf '%s\\n' \"$h\"; }");

const QString TmuxCommands::agentListJSON =
    QStringLiteral("bash -lc '") + agentListThen({}) + QLatin1Char('\'');

const QString TmuxCommands::loginPathMarker = QStringLiteral("pl-login-path ");
const QString TmuxCommands::agentListFailedMarker = QStringLiteral("pl-agent-list-failed");

const QString TmuxCommands::agentListLearningPath =
    QStringLiteral("bash -lc 'printf \"") + loginPathMarker +
    QStringLiteral("%s\\n\" \"$PATH\"; ") + agentListThen({}) + QLatin1Char('\'');

QString TmuxCommands::agentListOnPath(const QString& loginPath) {
    return QStringLiteral("PATH='") + escape(loginPath) + QStringLiteral("'; export PATH; ") +
           agentListThen(QStringLiteral("\\n") + agentListFailedMarker);
}

const QString TmuxCommands::fetchDeputyDirectoryScript =
    QStringLiteral("agent directory --json 2>/dev/null || true");

const QString TmuxCommands::agentInstructionReadiness = script(tmuxscripts::instructionReadiness);

QString TmuxCommands::together(const QStringList& commands) {
    QString script;
    for (const QString& command : commands)
        script += QStringLiteral("(\n") + command +
                  QStringLiteral("\n); printf '\\n\\037pelicarte-part %s\\n' \"$?\"\n");
    return script;
}

QString TmuxCommands::findSessionAcrossSockets(const QString& sessionName) {
    const QString tmuxCall = QStringLiteral(R"X(tmux -L "$name" )X");
    return forEachSocket(tmuxCall + QStringLiteral("has-session ") +
                         TmuxCommands::sessionTarget(sessionName, tmuxCall) +
                         QStringLiteral(R"X( 2>/dev/null && { echo "$name"; exit 0; })X"));
}

QString TmuxCommands::captureAllPaneTails() {
    return base64Transport(sweepScript);
}

QString TmuxCommands::captureAllPaneTails(const SweepRecall& recall) {
    // Each stands between single quotes, so any other character sends none.
    static const QRegularExpression stateCharacters(QStringLiteral("^[0-9.$% ]+$"));
    static const QRegularExpression heldCharacters(QStringLiteral("^[A-Za-z0-9._:=$% -]+$"));
    const auto line = [](const QString& name, const QString& value,
                         const QRegularExpression& characters) {
        return characters.match(value).hasMatch()
                   ? name + QStringLiteral("='") + value + QStringLiteral("'\n")
                   : QString();
    };
    return base64Transport(
        line(QStringLiteral("PL_SEEN"), recall.seenStates, stateCharacters) +
        line(QStringLiteral("PL_WALKED"), recall.walkedProcesses, stateCharacters) +
        line(QStringLiteral("PL_HELD"), recall.heldCaptures, heldCharacters) + sweepScript);
}

QString TmuxCommands::hostnameThenPaneTails(const SweepRecall& recall) {
    return together({remoteHostname}) + captureAllPaneTails(recall);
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

namespace pelicarte {

namespace {

const QString statMarkerLines =
    QStringLiteral(R"X(st=$(stat -c %Y:%s "$F" 2>/dev/null || stat -f %m:%z "$F" 2>/dev/null)
echo "@@PELICARTE-READING-STAT:${st}@@"
)X");

QString program(std::string_view bytes) {
    return QString::fromLatin1(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
}

// A Base64 text decoded by GNU or BSD base64, as a command substitution.
QString decoded(const QString& base64) {
    return QStringLiteral("$(printf %s ") + base64 +
           QStringLiteral(" | base64 -d 2>/dev/null || printf %s ") + base64 +
           QStringLiteral(" | base64 -D 2>/dev/null)");
}

QString claudeId(const QString& id) {
    QString result;
    for (const QChar c : id) {
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
            c == u'-')
            result.append(c);
    }
    return result;
}

// Sets f to the Claude transcript of id (hexadecimal digits and "-" only), looking beside a
// projects folder that links out of $HOME too. quoteDouble when the text goes between single
// quotes.
QString claudeLookup(const QString& id, bool quoteDouble) {
    const QString quote = quoteDouble ? QStringLiteral("\"") : QStringLiteral("'");
    const QString name = quote + id + QStringLiteral(".jsonl") + quote;
    return QStringLiteral("f=$(find -L \"$HOME/.claude/projects\" -name ") + name +
           QStringLiteral(" 2>/dev/null | head -n 1)\n"
                          "if [ -z \"$f\" ]; then real=$(cd \"$HOME/.claude/projects\" 2>/dev/null "
                          "&& pwd -P); case \"$real\" in \"\"|\"$HOME\"|\"$HOME\"/*) ;; *) "
                          "f=$(find -L \"$(dirname \"$real\")\" -maxdepth 4 -name ") +
           name + QStringLiteral(" 2>/dev/null | head -n 1) ;; esac; fi\n");
}

QString cleanPath(const QString& path) {
    QString result;
    for (const QChar c : path.trimmed()) {
        if (c.isLetterOrNumber() || QStringLiteral("/._-+@").contains(c))
            result.append(c);
    }
    return result;
}

std::optional<QString> cleanKnownStat(const TmuxCommands::OptionalText& knownStat) {
    QString result;
    for (const QChar c : knownStat.value_or(QString())) {
        if (c.isNumber() || c == u':')
            result.append(c);
    }
    return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}

std::optional<QString> usableOwner(const TmuxCommands::OptionalText& owner) {
    return owner && TmuxCommands::isUsableOwner(*owner) ? owner : std::nullopt;
}

QString asOwner(const TmuxCommands::OptionalText& owner, const QString& script) {
    const auto user = usableOwner(owner);
    return user ? TmuxCommands::ownerWrapper(*user, script) : script;
}

QString number(qint64 value) {
    return QString::number(value);
}

// Prints the truncation marker before a tail whenever the file is larger than the budget.
QString tailNotice(const QString& variable, qint64 budget) {
    return QStringLiteral("size=$(wc -c < \"$") + variable +
           QStringLiteral("\" 2>/dev/null || printf 0); if [ \"$size\" -gt ") + number(budget) +
           QStringLiteral(" ]; then printf \"%s\\n\" \"") +
           TmuxCommands::readingTranscriptTruncationMarker + QStringLiteral("\"; fi");
}

QString unlessUnchanged(const std::optional<QString>& knownStat, const QString& read) {
    if (!knownStat)
        return read + QLatin1Char('\n');
    return QStringLiteral("if [ -n \"$st\" ] && [ \"$st\" = \"") + *knownStat +
           QStringLiteral("\" ]; then echo \"@@PELICARTE-READING-UNCHANGED@@\"; else ") + read +
           QStringLiteral("; fi\n");
}

QString claudeRead(qint64 budget, bool filtered) {
    if (!filtered)
        return QStringLiteral("tail -c ") + number(budget) + QStringLiteral(" \"$f\"");
    static const QString filter = program(tmuxprograms::claudeFilter);
    return QStringLiteral("if command -v python3 >/dev/null 2>&1; then tail -c ") +
           number(8 * budget) + QStringLiteral(" \"$f\" | python3 -c \"") + decoded(filter) +
           QStringLiteral("\" ") + number(budget) + QStringLiteral("; else ") +
           tailNotice(QStringLiteral("f"), budget) + QStringLiteral("; tail -c ") +
           number(4 * budget) +
           QStringLiteral(" \"$f\" | awk \"!(/type.:.user/ && /type.:.tool_result/)\" | tail -c ") +
           number(budget) + QStringLiteral("; fi");
}

// Cand from the caller's exact path, when it is one.
QString exactPrefix(const std::optional<QString>& path) {
    if (!path)
        return {};
    return QStringLiteral("cand=\"\"\nif [ -f \"") + *path + QStringLiteral("\" ]; then cand=\"") +
           *path + QStringLiteral("\"; how=\"exact\"; fi\n");
}

std::optional<QString> absolutePath(const TmuxCommands::OptionalText& path) {
    const QString cleaned = cleanPath(path.value_or(QString()));
    return cleaned.startsWith(QLatin1Char('/')) ? std::optional<QString>(cleaned) : std::nullopt;
}

// The newest store files first; the first two that match the session's folder count.
QString storeSearch(const QString& root, int depth, const QString& pattern,
                    const QString& matchTest) {
    return QStringLiteral("root=\"") + root + QStringLiteral("\"; cand=\"\"; cwdn=0\n") +
           QStringLiteral("if [ -d \"$root\" ]; then\nlist=$(find -L \"$root\" -maxdepth ") +
           number(depth) + QStringLiteral(" -type f -name \"") + pattern +
           QStringLiteral("\" 2>/dev/null)\n") +
           QStringLiteral(
               R"X(ordered=$(printf "%s\n" "$list" | while IFS= read -r p; do [ -n "$p" ] && printf "%s\t%s\n" "$(stat -c %Y "$p" 2>/dev/null || stat -f %m "$p" 2>/dev/null)" "$p"; done | sort -rn | cut -f2-)
newest=""
set -f; oldifs=$IFS; IFS="
"
for p in $ordered; do
[ -n "$newest" ] || newest="$p"
if )X") + matchTest +
           QStringLiteral(
               R"X(; then cwdn=$((cwdn + 1)); if [ -z "$cand" ]; then cand="$p"; how="cwd"; fi; [ "$cwdn" -ge 2 ] && break; fi
done
IFS=$oldifs; set +f
if [ -z "$cand" ] && [ -n "$newest" ]; then cand="$newest"; how="newest"; fi
fi
)X");
}

enum class ReadEnd { tail, head };

QString agentReadStep(qint64 budget, const std::optional<QString>& knownStat, ReadEnd end) {
    QString step = QStringLiteral("if [ -n \"$cand\" ] && [ -f \"$cand\" ]; then\n"
                                  "echo \"@@PELICARTE-READING-RESOLVE:${how}@@\"\n"
                                  "echo \"@@PELICARTE-READING-CANDIDATES:${cwdn:-0}@@\"\n") +
                   QString(statMarkerLines).replace(QStringLiteral("$F"), QStringLiteral("$cand"));
    if (end == ReadEnd::head) {
        step += QStringLiteral("head -c ") + number(budget) + QStringLiteral(" \"$cand\"\n");
    } else {
        step += unlessUnchanged(knownStat, tailNotice(QStringLiteral("cand"), budget) +
                                               QStringLiteral("; tail -c ") + number(budget) +
                                               QStringLiteral(" \"$cand\""));
    }
    return step + QStringLiteral("fi\ntrue\n");
}

enum class StoreAgent { codex, gemini };

QString storeTranscript(StoreAgent agent, const QString& workingDirectory,
                        const TmuxCommands::OptionalText& ownerUser,
                        const TmuxCommands::OptionalText& sessionPath, qint64 maxBytes,
                        const TmuxCommands::OptionalText& knownStat, ReadEnd end) {
    const QString dir = cleanPath(workingDirectory);
    QString search;
    if (agent == StoreAgent::codex) {
        const QString test = dir.isEmpty() ? QStringLiteral("false")
                                           : QStringLiteral("head -c 4000 \"$p\" 2>/dev/null | "
                                                            "grep -qF \"\\\"cwd\\\":\\\"") +
                                                 dir + QStringLiteral("\\\"\"");
        search = storeSearch(QStringLiteral("$HOME/.codex/sessions"), 4,
                             QStringLiteral("rollout-*.jsonl"), test);
    } else {
        const QString b = dir.section(QLatin1Char('/'), -1);
        const QString test =
            b.isEmpty() ? QStringLiteral("false")
                        : QStringLiteral("slug=\"${p#\"$root\"/}\"; slug=\"${slug%%/*}\"; case "
                                         "\"$slug\" in ") +
                              b + QLatin1Char('|') + b + QStringLiteral("-kg-*|ws-*-") + b +
                              QStringLiteral("-*) true;; *) false;; esac");
        search = storeSearch(QStringLiteral("$HOME/.gemini/tmp"), 3,
                             QStringLiteral("session-*.json*"), test);
    }
    const QString script =
        QStringLiteral("how=\"\"\n") + exactPrefix(absolutePath(sessionPath)) +
        QStringLiteral("if [ -z \"$cand\" ]; then\n") + search + QStringLiteral("fi\n") +
        agentReadStep(TmuxCommands::clampedBudget(maxBytes), cleanKnownStat(knownStat), end);
    return asOwner(ownerUser, script);
}

} // namespace

const QString TmuxCommands::readingTranscriptTruncationMarker =
    QStringLiteral("...[middle of the conversation omitted]...");

qint64 TmuxCommands::clampedBudget(qint64 maxBytes) {
    return std::clamp<qint64>(maxBytes, 1, maxTranscriptBudget);
}

bool TmuxCommands::isUsableOwner(const QString& owner) {
    return !owner.isEmpty() && !owner.startsWith(QLatin1Char('-')) &&
           std::all_of(owner.begin(), owner.end(), [](QChar c) {
               return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
           });
}

QString TmuxCommands::ownerWrapper(const QString& owner, const QString& script) {
    return QStringLiteral("sudo -n -H -u '") + owner + QStringLiteral("' bash -lc '") + script +
           QLatin1Char('\'');
}

QString TmuxCommands::readClaudeTranscriptTail(const QString& sessionId,
                                               const OptionalText& ownerUser, qint64 maxBytes,
                                               bool filtered, const OptionalText& knownStat) {
    const QString script =
        claudeLookup(claudeId(sessionId), usableOwner(ownerUser).has_value()) +
        QStringLiteral("if [ -n \"$f\" ]; then\n") +
        QString(statMarkerLines).replace(QStringLiteral("$F"), QStringLiteral("$f")) +
        unlessUnchanged(cleanKnownStat(knownStat), claudeRead(clampedBudget(maxBytes), filtered)) +
        QStringLiteral("fi\ntrue\n");
    return asOwner(ownerUser, script);
}

QString TmuxCommands::lastHumanTurns(const QList<TranscriptOwnerPair>& pairs) {
    static const QString reader = program(tmuxprograms::lastHumanTurn);
    QStringList blocks;
    QStringList seen;
    for (const TranscriptOwnerPair& pair : pairs) {
        const QString id = claudeId(pair.sessionId);
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.append(id);
        const QString owner = pair.ownerUser.value_or(QString()).trimmed();
        const std::optional<QString> user = usableOwner(owner);
        const QString block =
            claudeLookup(id, user.has_value()) +
            QStringLiteral(
                "if [ -n \"$f\" ] && command -v python3 >/dev/null 2>&1; then ts=$(python3 "
                "-c \"") +
            decoded(reader) +
            QStringLiteral("\" \"$f\" 2>/dev/null); if [ -n \"$ts\" ]; then echo \"") + id +
            QStringLiteral("|$ts\"; fi\nfi");
        blocks.append(user ? ownerWrapper(*user, block) : block);
    }
    if (blocks.isEmpty())
        return QStringLiteral("true");
    return base64Transport(blocks.join(QLatin1Char('\n')) + QStringLiteral("\ntrue\n"));
}

QString TmuxCommands::readCodexTranscriptTail(const QString& workingDirectory,
                                              const OptionalText& ownerUser,
                                              const OptionalText& sessionPath, qint64 maxBytes,
                                              const OptionalText& knownStat) {
    return storeTranscript(StoreAgent::codex, workingDirectory, ownerUser, sessionPath, maxBytes,
                           knownStat, ReadEnd::tail);
}

QString TmuxCommands::readGeminiTranscriptTail(const QString& workingDirectory,
                                               const OptionalText& ownerUser,
                                               const OptionalText& sessionPath, qint64 maxBytes,
                                               const OptionalText& knownStat) {
    return storeTranscript(StoreAgent::gemini, workingDirectory, ownerUser, sessionPath, maxBytes,
                           knownStat, ReadEnd::tail);
}

QString TmuxCommands::readGeminiTranscriptHead(const QString& workingDirectory,
                                               const OptionalText& ownerUser,
                                               const OptionalText& sessionPath, qint64 maxBytes) {
    return storeTranscript(StoreAgent::gemini, workingDirectory, ownerUser, sessionPath, maxBytes,
                           std::nullopt, ReadEnd::head);
}

QString TmuxCommands::readAntigravityTranscriptTail(const OptionalText& ownerUser,
                                                    const OptionalText& sessionPath,
                                                    qint64 maxBytes,
                                                    const OptionalText& knownStat) {
    auto path = absolutePath(sessionPath);
    if (path && (!path->contains(QStringLiteral("/.gemini/antigravity-cli/brain/")) ||
                 !path->endsWith(QStringLiteral("/.system_generated/logs/transcript.jsonl")))) {
        path.reset();
    }
    if (!path)
        return QStringLiteral("true");
    return asOwner(ownerUser, QStringLiteral("how=\"\"\n") + exactPrefix(path) +
                                  agentReadStep(clampedBudget(maxBytes), cleanKnownStat(knownStat),
                                                ReadEnd::tail));
}

QString TmuxCommands::readAntigravityTranscriptByWorkspaceTail(const QString& workingDirectory,
                                                               const OptionalText& ownerUser,
                                                               qint64 maxBytes,
                                                               const OptionalText& knownStat) {
    const QString workspace = workingDirectory.trimmed();
    if (!workspace.startsWith(QLatin1Char('/')))
        return QStringLiteral("true");
    static const QString lookup = program(tmuxprograms::antigravityWorkspace);
    const QString script =
        QStringLiteral("how=\"\"\ncand=\"\"\n_agh=\"$HOME/.gemini/antigravity-cli/history.jsonl\"\n"
                       "if command -v python3 >/dev/null 2>&1 && [ -f \"$_agh\" ]; then\n"
                       "_agp=$(python3 -c \"") +
        decoded(lookup) + QStringLiteral("\" \"") +
        decoded(QString::fromLatin1(workspace.toUtf8().toBase64())) +
        QStringLiteral("\" \"$_agh\" 2>/dev/null)\n"
                       "if [ -n \"$_agp\" ] && [ -f \"$_agp\" ]; then cand=\"$_agp\"; "
                       "how=\"workspace\"; fi\nfi\n") +
        agentReadStep(clampedBudget(maxBytes), cleanKnownStat(knownStat), ReadEnd::tail);
    return asOwner(ownerUser, script);
}

bool TmuxCommands::outputContainsTruncationMarker(const QString& output) {
    const QString& marker = readingTranscriptTruncationMarker;
    return output == marker || output.startsWith(marker + QLatin1Char('\n')) ||
           output.endsWith(QLatin1Char('\n') + marker) ||
           output.contains(QLatin1Char('\n') + marker + QLatin1Char('\n'));
}

std::optional<QString> TmuxCommands::detachedConversationTranscript(const QString& sessionId,
                                                                    const OptionalText& ownerUser) {
    const bool idUsable = !sessionId.isEmpty() &&
                          std::all_of(sessionId.begin(), sessionId.end(),
                                      [](QChar c) { return c.isLetterOrNumber() || c == u'-'; });
    const bool hasOwner = ownerUser && !ownerUser->isEmpty();
    if (!idUsable || (hasOwner && !isUsableOwner(*ownerUser)))
        return std::nullopt;
    const QString name = sessionId + QStringLiteral(".jsonl");
    const QString script =
        QStringLiteral("f=$(find -L \"$HOME/.claude/projects\" -name \"") + name +
        QStringLiteral("\" -type f 2>/dev/null | head -1); [ -n \"$f\" ] || f=$(find -L "
                       "\"$HOME/.claude\" -name \"") +
        name +
        QStringLiteral("\" -type f 2>/dev/null | head -1); if [ -z \"$f\" ]; then exit 0; fi; "
                       "head -c 8000 \"$f\"; printf '\\n\\n") +
        readingTranscriptTruncationMarker + QStringLiteral("\\n\\n'; tail -c 8000 \"$f\"");
    return hasOwner ? ownerWrapper(*ownerUser, escape(script))
                    : QStringLiteral("bash -lc '") + escape(script) + QLatin1Char('\'');
}

} // namespace pelicarte
