// Marking a session done: the agent is asked to rename its session and exit, then the server's
// session list tells whether the rename took.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

namespace pelicarte {

namespace {

constexpr quint64 markDoneProbeDelay = 1'200'000'000;
constexpr int markDoneCaptureLines = 200;
const QString markDoneBegin = QStringLiteral("PELICARTE-SESSIONS-BEGIN");
const QString markDoneEnd = QStringLiteral("PELICARTE-SESSIONS-END");
const QString markDoneSessionVariable = QStringLiteral("pelicarte_markdone_session");

QString markDoneQuoted(const QString& value) {
    return QLatin1Char('\'') + TmuxCommands::escape(value) + QLatin1Char('\'');
}

// "tmux", the socket flag (any non-empty name, "default" too) and a trailing space.
QString markDoneTmuxCall(const std::optional<QString>& socketName) {
    QString call = QStringLiteral("tmux ");
    if (socketName && !socketName->isEmpty())
        call += QStringLiteral("-L ") + markDoneQuoted(*socketName) + QLatin1Char(' ');
    return call;
}

QString markDoneBufferSuffix(const QString& sessionName) {
    QString suffix;
    for (const char32_t scalar : sessionName.toUcs4())
        suffix +=
            QChar::isLetterOrNumber(scalar) ? QString::fromUcs4(&scalar, 1) : QStringLiteral("-");
    return suffix;
}

// Loads the text into the named buffer, pastes it, presses Enter and deletes the buffer.
QStringList markDonePasteSteps(const QString& text, const QString& buffer, const QString& tmuxCall,
                               const QString& target) {
    const QString quotedBuffer = QLatin1Char('\'') + buffer + QLatin1Char('\'');
    return {QStringLiteral("printf '%s' '") + QString::fromLatin1(text.toUtf8().toBase64()) +
                QStringLiteral("' | base64 -d | ") + tmuxCall + QStringLiteral("load-buffer -b ") +
                quotedBuffer + QStringLiteral(" -"),
            tmuxCall + QStringLiteral("paste-buffer ") + target + QStringLiteral(" -b ") +
                quotedBuffer,
            tmuxCall + QStringLiteral("send-keys ") + target + QStringLiteral(" Enter"),
            tmuxCall + QStringLiteral("delete-buffer -b ") + quotedBuffer +
                QStringLiteral(" 2>/dev/null; true")};
}

QString markDoneName(const QString& displayName, const QString& sessionName) {
    const QString trimmed = displayName.trimmed();
    const QString name = trimmed.isEmpty() ? sessionName : trimmed;
    return name.toLower().startsWith(QLatin1String("done - ")) ? name
                                                               : QStringLiteral("done - ") + name;
}

// An agent may rename its session as soon as the rename arrives, so the steps after it target
// the session's id, taken once before the first step ("$" matches no session).
QString markDonePinSession(const QString& sessionName, const QString& tmuxCall) {
    return markDoneSessionVariable + QStringLiteral("=$(") + tmuxCall +
           QStringLiteral("display-message -p ") +
           TmuxCommands::sessionTarget(sessionName, tmuxCall) +
           QStringLiteral(" '#{session_id}' 2>/dev/null) || ") + markDoneSessionVariable +
           QStringLiteral("='$'");
}

// A bare shell would run what is typed as a command, so only a pane showing the agent counts.
bool markDonePaneShowsAgent(const QString& pane) {
    const std::optional<AwaitingState> state =
        SessionStatus::detect({.scrollbackTail = pane, .hasEverSeenAgent = true});
    return state && *state != AwaitingState::shellAfterAgent;
}

} // namespace

QString AppModel::buildMarkDoneCommand(const QString& tmuxSessionName, const QString& doneName,
                                       const std::optional<QString>& socketName,
                                       int exitDelaySeconds, const AgentProfile& agentProfile) {
    const QString call = markDoneTmuxCall(socketName);
    const QString target = QStringLiteral("-t \"$") + markDoneSessionVariable + QLatin1Char('"');
    const QString suffix = markDoneBufferSuffix(tmuxSessionName);
    QStringList steps;
    if (agentProfile.renameCommand) {
        if (agentProfile.renameTakesInlineArgument) {
            steps +=
                markDonePasteSteps(*agentProfile.renameCommand + QLatin1Char(' ') + doneName,
                                   QStringLiteral("pelicarte-markdone-") + suffix, call, target);
        } else {
            steps += markDonePasteSteps(*agentProfile.renameCommand,
                                        QStringLiteral("pelicarte-markdone-cmd-") + suffix, call,
                                        target);
            steps.append(QStringLiteral("sleep 1"));
            steps += markDonePasteSteps(
                doneName, QStringLiteral("pelicarte-markdone-arg-") + suffix, call, target);
        }
    }
    if (agentProfile.supportsExitCommand)
        steps << QStringLiteral("sleep ") + QString::number(exitDelaySeconds)
              << call + QStringLiteral("send-keys ") + target + QLatin1Char(' ') +
                     markDoneQuoted(QStringLiteral("/exit")) + QStringLiteral(" Enter");
    if (!steps.isEmpty())
        steps.prepend(markDonePinSession(tmuxSessionName, call));
    return steps.join(QStringLiteral("; "));
}

std::optional<QSet<QString>> AppModel::parseTmuxSessionNames(const QString& probeOutput) {
    const qsizetype begin = probeOutput.indexOf(markDoneBegin);
    const qsizetype end = probeOutput.indexOf(markDoneEnd);
    if (begin < 0 || end < 0 || end < begin + markDoneBegin.size())
        return std::nullopt;
    QSet<QString> names;
    const qsizetype from = begin + markDoneBegin.size();
    for (const QString& piece :
         probeOutput.mid(from, end - from).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype first = 0;
        qsizetype last = piece.size();
        while (first < last && (piece[first] == u' ' || piece[first] == u'\t'))
            ++first;
        while (last > first && (piece[last - 1] == u' ' || piece[last - 1] == u'\t'))
            --last;
        if (last > first)
            names.insert(piece.mid(first, last - first));
    }
    return names;
}

QCoro::Task<AppModel::MarkDoneResult> AppModel::markSessionDone(QUuid serverId, QString sessionName,
                                                                std::optional<QString> socketName,
                                                                QString displayName,
                                                                AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return MarkDoneResult::failed;
    const Server server = *found;
    const QString doneName = markDoneName(displayName, sessionName);
    const QString command = buildMarkDoneCommand(sessionName, doneName, socketName, 2,
                                                 agentProfile(serverId, sessionName, socketName));
    const QString probe =
        QStringLiteral("echo ") + markDoneBegin + QStringLiteral("; ") +
        markDoneTmuxCall(socketName) +
        QStringLiteral("-u list-sessions -F '#{session_name}' 2>/dev/null; echo ") + markDoneEnd;
    std::exception_ptr failure;
    std::optional<QSet<QString>> names;
    bool agentShown = false;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, connectTo(server));
        const BackgroundClose closing{connection};
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("markSessionDone#01"),
                                                 TmuxCommands::capturePaneScrollback(
                                                     sessionName, socketName, markDoneCaptureLines),
                                                 scope));
        agentShown = pane && markDonePaneShowsAgent(*pane);
        if (agentShown) {
            co_await whileAlive(
                this, connection->runCommand(QStringLiteral("markSessionDone#02"), command, scope));
            co_await whileAlive(this,
                                commandPollingSleep(markDoneProbeDelay, scope.cancellation()));
            const std::optional<QString> output = co_await whileAlive(
                this,
                connection->runCommandOptional(QStringLiteral("markSessionDone#03"), probe, scope));
            names = parseTmuxSessionNames(output.value_or(QString()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return isCancellation(failure) ? MarkDoneResult::cancelled : MarkDoneResult::failed;
    if (!agentShown)
        co_return MarkDoneResult::failed;
    // Only a list that was read can confirm; a list showing neither name means the session ended.
    if (!names)
        co_return MarkDoneResult::couldNotConfirm;
    if (names->contains(doneName) || !names->contains(sessionName))
        co_return MarkDoneResult::markedDone;
    co_return MarkDoneResult::couldNotConfirm;
}

} // namespace pelicarte
