// Marking a session done: the agent is asked to rename its session and exit, then the server's
// session list tells whether the rename took.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

namespace pelicarte {

namespace {

// Waited between the command and the look at the session list, to give the rename time to show.
constexpr quint64 markDoneProbeDelay = 1'200'000'000;
constexpr int markDoneCaptureLines = 200;

// The display name " Fix login " gives "done - Fix login"; "Done - api" is kept as it is, since
// the prefix is compared in lower case. A blank display name falls back to the session name.
QString markDoneName(const QString& displayName, const QString& sessionName) {
    const QString trimmed = displayName.trimmed();
    const QString name = trimmed.isEmpty() ? sessionName : trimmed;
    return name.toLower().startsWith(QLatin1String("done - ")) ? name
                                                               : QStringLiteral("done - ") + name;
}

// A bare shell would run what is typed as a command, so only a pane showing the agent counts.
bool markDonePaneShowsAgent(const QString& pane) {
    const std::optional<AwaitingState> state =
        SessionStatus::detect({.scrollbackTail = pane, .hasEverSeenAgent = true});
    // A pane from which no state can be read counts as not showing the agent.
    return state && *state != AwaitingState::shellAfterAgent;
}

} // namespace

// Tells a list that could not be read from an empty one: without both markers the result is
// nullopt, while markers with nothing between them give an empty set. markSessionDone depends on
// this, as it takes an empty set to mean the session has ended.
std::optional<QSet<QString>> AppModel::parseTmuxSessionNames(const QString& probeOutput) {
    const qsizetype begin = probeOutput.indexOf(TmuxCommands::sessionNamesBegin);
    const qsizetype end = probeOutput.indexOf(TmuxCommands::sessionNamesEnd);
    // The end marker must not start before the begin marker is over. Otherwise the length passed
    // to mid below would be negative, and Qt would then take everything up to the end of the text.
    if (begin < 0 || end < 0 || end < begin + TmuxCommands::sessionNamesBegin.size())
        return std::nullopt;
    QSet<QString> names;
    const qsizetype from = begin + TmuxCommands::sessionNamesBegin.size();
    for (const QString& piece :
         probeOutput.mid(from, end - from).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype first = 0;
        qsizetype last = piece.size();
        // Strips spaces and tabs only, so any other character at either end remains part of the
        // name. A piece made of nothing else is dropped.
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
    // Copied because the pointer need not stay valid across the suspensions below.
    const Server server = *found;
    const QString doneName = markDoneName(displayName, sessionName);
    // Command and probe are both built before the first suspension, from the agent profile as it
    // is at the time of the call.
    const QString command = TmuxCommands::buildMarkDoneCommand(
        sessionName, doneName, socketName, 2, agentProfile(serverId, sessionName, socketName));
    const QString probe = TmuxCommands::sessionNamesProbe(socketName);
    std::exception_ptr failure;
    // Declared outside the try block because the verdict is reached after the connection's scope
    // has ended.
    std::optional<QSet<QString>> names;
    bool agentShown = false;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, serverConnections().connectTo(server));
        const BackgroundClose closing{connection};
        const std::optional<QString> pane = co_await whileAlive(
            this, connection->runCommandOptional(QStringLiteral("markSessionDone#01"),
                                                 TmuxCommands::capturePaneScrollback(
                                                     sessionName, socketName, markDoneCaptureLines),
                                                 scope));
        // A capture that failed counts as no agent, so nothing is typed and the result is failed.
        agentShown = pane && markDonePaneShowsAgent(*pane);
        if (agentShown) {
            co_await whileAlive(
                this, connection->runCommand(QStringLiteral("markSessionDone#02"), command, scope));
            co_await whileAlive(this,
                                commandPollingSleep(markDoneProbeDelay, scope.cancellation()));
            const std::optional<QString> output = co_await whileAlive(
                this,
                connection->runCommandOptional(QStringLiteral("markSessionDone#03"), probe, scope));
            // Output that is missing becomes an empty string, which holds no markers, so names
            // stays unset and the result is couldNotConfirm.
            names = parseTmuxSessionNames(output.value_or(QString()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return ServerConnections::isCancellation(failure) ? MarkDoneResult::cancelled
                                                             : MarkDoneResult::failed;
    if (!agentShown)
        co_return MarkDoneResult::failed;
    // Only a list that was read can confirm; a list showing neither name means the session ended.
    if (!names)
        co_return MarkDoneResult::couldNotConfirm;
    // Take session "api" with the new name "done - api". A list of "done - api" confirms the
    // rename, a list of just "web" means the session is gone, and "api" with "web" confirms
    // nothing. A session that already bore the done name is confirmed by the first test.
    if (names->contains(doneName) || !names->contains(sessionName))
        co_return MarkDoneResult::markedDone;
    co_return MarkDoneResult::couldNotConfirm;
}

} // namespace pelicarte
