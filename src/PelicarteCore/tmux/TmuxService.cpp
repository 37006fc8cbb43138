/*
 * Drives tmux and the agent tools of a remote host by sending shell commands over one SSH
 * connection and parsing the text they print. A command gets a byte ceiling and a deadline, and is
 * either collected whole by runWithin or, for the pane sweeps that carry a memory, streamed piece
 * by piece by readSweep. What is remembered from round to round sits in memory objects the caller
 * passes in: their known states go out with the command, and the same object then restores the
 * reply. Attaching instead probes for the session, opens a terminal, types the attach line and
 * waits for the first draw. The coroutines use the service after they suspend, so it must outlive
 * the tasks it hands out.
 */
#include "PelicarteCore/tmux/TmuxService.h"

#include "PelicarteCore/channel/HeavyTransferRegistry.h"
#include "PelicarteCore/concurrency/CancellingDeadline.h"
#include "PelicarteCore/concurrency/NoneOnFailure.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/AgentListMemory.h"
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/PaneBindingMemory.h"
#include "PelicarteCore/tmux/PaneSweepMemory.h"
#include "PelicarteCore/tmux/TmuxAttachPreambleFilter.h"
#include "PelicarteCore/tmux/TmuxPrograms.h"
#include "PelicarteCore/tmux/TmuxSocket.h"

#include <QElapsedTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <exception>
#include <map>

namespace pelicarte {

namespace {

// Gathers what earlier sweeps learned into the form the command builder takes. It reads the
// memory, so it has to run before the shared pointer to that memory is moved on into readSweep.
TmuxCommands::SweepRecall recallOf(const PaneSweepMemory& memory) {
    return {.seenStates = memory.seenStates(),
            .walkedProcesses = memory.walkedProcesses(),
            .heldCaptures = memory.heldCaptures()};
}

// The marker lets the listings tell the application's own clients from someone else's.
const QString attachEnvironment =
    QStringLiteral("export TERM=xterm-256color LANG=en_US.UTF-8 COLORTERM=truecolor ") +
    QLatin1String(TmuxCommands::attachVariable) + QLatin1Char('=') + TmuxCommands::attachToken() +
    QStringLiteral("; ");

// Counts the tab and the Unicode space separators, so a no-break space is blank too. A line feed
// is a control character and does not count.
bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A decimal integer with an optional sign; none for anything else.
std::optional<int> signedInteger(const QString& piece) {
    // toInt also clears ok when the number does not fit an int, so an overflowing count becomes
    // none, just as text does, and the caller's fallback applies.
    bool ok = false;
    const int value = piece.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A transcript read may print its markers, a notice line and its budget's worth of bytes.
constexpr qint64 envelopeAllowance = 4 * 1024;

// Runs a recovery step and reports whatever fails in it as a RecoverError.
template <typename T, typename Body> QCoro::Task<T> reportingRecoverErrors(Body body) {
    // The body is taken by value and so lives in this coroutine's frame. That matters because the
    // bodies passed in are coroutine lambdas: their captures belong to the lambda object, which
    // has to exist until the task it started is done. The await must stay inside the try, since a
    // task handed back unawaited would fail outside these handlers.
    try {
        auto running = body();
        co_return co_await std::move(running);
    } catch (const CancellationError&) {
        // Cancellation is kept apart from failure, so a caller that stopped the work is not told
        // that the recovery went wrong.
        throw CancellationError();
    } catch (const TmuxService::RecoverError&) {
        // Handlers are tried in order. This one stands before the general ones so that an error
        // such as kcrNotInstalled keeps its kind instead of being rewrapped as other.
        throw;
    } catch (const SSHError& error) {
        throw TmuxService::RecoverError::other(error.rawMessage());
    } catch (const std::exception& error) {
        throw TmuxService::RecoverError::other(QString::fromUtf8(error.what()));
    }
}

} // namespace

// Returns string literals, which need no storage and cannot throw. For the kind other the text is
// a fixed one: the message given to other() does not appear in it.
const char* TmuxService::RecoverError::what() const noexcept {
    switch (m_kind) {
    case Kind::kcrNotInstalled:
        return "the recovery launcher is not installed";
    case Kind::transcriptUnavailable:
        return "the transcript is unavailable";
    case Kind::other:
        break;
    }
    return "the recovery failed";
}

// tmux lists no name that is empty or holds a control character (it writes them as escapes), so
// such a name can only be a caller's mistake: refused before any command is sent.
void TmuxService::requireSessionName(const QString& name) {
    // Tab, newline, escape and delete are all in this category. Spaces and quotes are not, so
    // names containing them pass.
    const bool hasControl = std::any_of(
        name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // The callers are coroutines, so the error surfaces where their task is awaited.
    if (name.isEmpty() || hasControl)
        throw SSHError::other(
            QStringLiteral("A tmux session name must not be empty or contain control characters."));
}

// Uses the default waits and deadlines; the other constructor takes them from the caller, for
// instance to shorten the retry and polling delays.
TmuxService::TmuxService(std::shared_ptr<SSHConnection> connection)
    : TmuxService(std::move(connection), Timing()) {}

TmuxService::TmuxService(std::shared_ptr<SSHConnection> connection, Timing timing)
    : m_connection(std::move(connection)), m_timing(timing) {}

// The plain way to run a command: both limits follow from the kind. Reads whose size depends on a
// requested budget call runWithin with a ceiling of their own.
QCoro::Task<QString> TmuxService::run(QString command, CommandKind kind,
                                      const CancellationToken& cancellation) const {
    return runWithin(std::move(command), ceilingOf(kind), kind, cancellation);
}

// Runs the started operation under a child token that the timer can cancel, so that running out of
// time does not cancel the caller's own token. Both causes then arrive as the same
// CancellationError and have to be told apart afterwards. The token is a by-value parameter
// because the coroutine still reads it after suspending.
template <typename T, typename Start>
QCoro::Task<T> TmuxService::withinDeadline(CommandKind kind, CancellationToken cancellation,
                                           Start start) const {
    const std::chrono::milliseconds deadline = deadlineOf(kind);
    const CancellationToken bounded = cancellation.child();
    const CancellingDeadline timer(bounded, deadline);
    try {
        // The task is kept in a named local for the whole await, and start itself stays in the
        // frame, so whatever its lambda captured lives until the operation ends.
        auto running = start(bounded);
        co_return co_await std::move(running);
    } catch (const CancellationError&) {
        // Only a cancellation caused by the timer alone is turned into a deadline error. If the
        // caller cancelled as well, even after the deadline had passed, the cancellation wins and
        // is passed on unchanged.
        if (!timer.passed() || cancellation.isCancelled())
            throw;
    }
    // Reached only when the handler above let a cancellation fall through; a result or any other
    // exception has already left the function.
    throw deadlinePassed(kind, deadline);
}

// Not a coroutine itself: it hands back the task of withinDeadline. The lambda therefore owns the
// command and a share of the connection, as this function's own parameters are gone by the time
// the task is awaited.
QCoro::Task<QString> TmuxService::runWithin(QString command, qint64 outputCeiling, CommandKind kind,
                                            CancellationToken cancellation) const {
    return withinDeadline<QString>(kind, std::move(cancellation),
                                   [connection = m_connection, command = std::move(command),
                                    outputCeiling](const CancellationToken& bounded) {
                                       // The bounded token is passed here, not the caller's, or
                                       // the deadline would have no way to stop the command.
                                       return connection->runCommandWithOutputCeiling(
                                           command, outputCeiling, bounded);
                                   });
}

// The restore and parse of a sweep of a thousand panes take a good part of a second: on a pool
// thread, beside the transfer, rather than after it on the caller's thread (the GUI thread).
QCoro::Task<PaneSweepReading::Sample>
TmuxService::readSweep(QString command, qsizetype partsBefore,
                       std::shared_ptr<PaneSweepMemory> memory, CancellationToken cancellation,
                       PaneChunks chunks) const {
    // partsBefore is the number of sections printed ahead of the pane tails: 0 for a plain sweep,
    // 1 when the host name comes first. The reading is shared because the stream callback holds it
    // as well as this frame.
    const auto reading = PaneSweepReading::start(std::move(memory), partsBefore, std::move(chunks));
    auto streaming = withinDeadline<void>(
        CommandKind::sweep, std::move(cancellation),
        [connection = m_connection, command = std::move(command),
         reading](const CancellationToken& bounded) {
            // The pieces are handed on as they arrive instead of being collected into one string
            // first.
            return connection->streamCommandOutput(
                command, sweepCeiling,
                [reading](QByteArray piece) { reading->take(std::move(piece)); }, bounded);
        });
    // The stream has to end before finish() is called. If it fails or runs out of time the
    // exception leaves from here, and no sample is made from a partial transfer.
    co_await std::move(streaming);
    const auto sample = reading->finish();
    // The sample stays in a local across this await, so the object that produces the value exists
    // until the value is there.
    co_return co_await sample->value();
}

// The most output a command of this kind may print. A transcriptRead gets the probe ceiling only
// when it comes through run(), as readDetachedConversationTranscript does; readTranscript passes a
// ceiling worked out from its byte budget. The switch has no default, so a compiler can point out
// a new kind that was not given a case.
qint64 TmuxService::ceilingOf(CommandKind kind) {
    switch (kind) {
    case CommandKind::probe:
    case CommandKind::transcriptRead:
        return probeCeiling;
    case CommandKind::listing:
    case CommandKind::discovery:
        return listingCeiling;
    case CommandKind::capture:
        return captureCeiling;
    case CommandKind::sweep:
        break;
    }
    return sweepCeiling;
}

// Reads the instance's timing, which is why it is not static like ceilingOf. The two group the
// kinds differently: listing and discovery share a ceiling but have a deadline each.
std::chrono::milliseconds TmuxService::deadlineOf(CommandKind kind) const {
    const CommandDeadlines& deadlines = m_timing.commandDeadlines;
    switch (kind) {
    case CommandKind::probe:
        return deadlines.probe;
    case CommandKind::listing:
        return deadlines.listing;
    case CommandKind::discovery:
        return deadlines.discovery;
    case CommandKind::capture:
        return deadlines.capture;
    case CommandKind::sweep:
        return deadlines.sweep;
    case CommandKind::transcriptRead:
        break;
    }
    return deadlines.transcriptRead;
}

// Builds the text shown for a timeout. The milliseconds are divided as a double, so 1500 gives
// "1.5 s" and 20000 gives "20 s". A new CommandKind needs an entry in the map, because at() throws
// std::out_of_range for a key it lacks.
SSHError TmuxService::deadlinePassed(CommandKind kind, std::chrono::milliseconds deadline) {
    static const std::map<CommandKind, QString> names{
        {CommandKind::probe, QStringLiteral("The tmux check")},
        {CommandKind::listing, QStringLiteral("The session listing")},
        {CommandKind::discovery, QStringLiteral("The agent discovery")},
        {CommandKind::capture, QStringLiteral("The pane capture")},
        {CommandKind::sweep, QStringLiteral("The pane sweep")},
        {CommandKind::transcriptRead, QStringLiteral("The transcript read")},
    };
    return SSHError::other(names.at(kind) + QStringLiteral(" took longer than ") +
                           QString::number(static_cast<double>(deadline.count()) / 1000.0) +
                           QStringLiteral(" s."));
}

// Drops the list of sockets that failed, so a caller cannot tell a short list from a complete one.
// Use listSessionsWithFailures where that difference matters.
QCoro::Task<QList<TmuxSession>> TmuxService::listSessions(CancellationToken cancellation) const {
    co_return (co_await listSessionsWithFailures(std::move(cancellation))).sessions;
}

// One output is parsed twice, once for the sessions and once for the sockets that failed, so both
// answers describe the same moment and cost a single command.
QCoro::Task<TmuxService::SessionListing>
TmuxService::listSessionsWithFailures(CancellationToken cancellation) const {
    const QString output =
        co_await run(TmuxCommands::listAllSessions, CommandKind::listing, cancellation);
    co_return SessionListing{TmuxListParser::parse(output),
                             TmuxListParser::parseFailedSockets(output)};
}

QCoro::Task<std::optional<QString>>
TmuxService::remoteHostname(CancellationToken cancellation) const {
    co_return hostnameFrom(
        co_await run(TmuxCommands::remoteHostname, CommandKind::probe, cancellation));
}

// A reply of nothing but whitespace becomes none rather than an empty name: "web1\n" gives "web1"
// and "\n" gives none.
std::optional<QString> TmuxService::hostnameFrom(const QString& output) {
    const QString name = output.trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

QCoro::Task<QList<AgentInstructionReadinessRow>>
TmuxService::agentInstructionReadiness(CancellationToken cancellation) const {
    co_return AgentInstructionReadinessReport::parse(co_await run(
        TmuxCommands::agentInstructionReadiness, CommandKind::discovery, cancellation));
}

// Also true when the session was found on another socket than the one asked for; probePresence
// reports which.
QCoro::Task<bool> TmuxService::sessionExists(QString sessionName, Socket socketName,
                                             CancellationToken cancellation) const {
    co_return (co_await probePresence(sessionName, socketName, cancellation)).isPresent;
}

// Turns the two replies into a verdict without any I/O. The requested socket wins whenever its
// probe says present. Otherwise a non-blank scan names the socket where the session does live, and
// a missing or blank scan means absent.
TmuxService::SessionPresence
TmuxService::classifyPresence(const QString& targetedProbe, const Socket& targetedSocket,
                              const std::optional<QString>& crossSocketScan) {
    if (targetedProbe.contains(QStringLiteral("present"))) {
        return SessionPresence::present(targetedSocket);
    }
    const QString scan = crossSocketScan.value_or(QString()).trimmed();
    if (scan.isEmpty()) {
        return SessionPresence::absent();
    }
    return SessionPresence::present(TmuxSocket::fromField(scan));
}

// Asks the requested socket first and searches the others only if that fails, so the usual case
// costs one command. The parameters are references that are read again after suspending: callers
// must await the task while their own copies are alive, as sessionExists and attach do.
QCoro::Task<TmuxService::SessionPresence>
TmuxService::probePresence(const QString& sessionName, const Socket& socketName,
                           const CancellationToken& cancellation) const {
    requireSessionName(sessionName);
    const QString probe = co_await run(TmuxCommands::hasSession(sessionName, socketName),
                                       CommandKind::probe, cancellation);
    std::optional<QString> scan;
    // The same test as in classifyPresence, and the two must stay in step. If this one accepted a
    // reply that the other rejects, the scan would be skipped and the session reported absent.
    if (!probe.contains(QStringLiteral("present"))) {
        scan = co_await run(TmuxCommands::findSessionAcrossSockets(sessionName), CommandKind::probe,
                            cancellation);
    }
    co_return classifyPresence(probe, socketName, scan);
}

// Returns the channel only after the session was found, the attach line was sent and the wait for
// the first draw ended. The terminal is opened after the presence check, so a session that is gone
// costs no channel.
QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
TmuxService::attach(QString sessionName, Socket socketName, int initialColumns, int initialRows,
                    bool suppressInitialFailureMessage, TmuxAttachPeerPolicy peerPolicy,
                    CancellationToken cancellation) const {
    SessionPresence presence = co_await probePresence(sessionName, socketName, cancellation);
    // A session that is still being created gets two more looks before the attach gives up.
    for (int attempt = 0; !presence.isPresent; ++attempt) {
        // Attempts 0 and 1 each wait and probe again, and attempt 2 throws. With the look before
        // the loop that makes three probes and two delays.
        if (attempt == 2) {
            throw SSHError::sessionGone(sessionName);
        }
        co_await QCoro::sleepFor(m_timing.probeRetryDelay);
        // The sleep is not given the token, so a cancellation during it is noticed only here,
        // before another command goes out.
        cancellation.throwIfCancelled();
        presence = co_await probePresence(sessionName, socketName, cancellation);
    }

    std::shared_ptr<SSHTerminalChannel> channel = co_await m_connection->openTerminal(
        initialColumns, initialRows, suppressInitialFailureMessage);
    // Typed into the remote shell as one line, whose final newline makes the shell run it. The
    // environment has to be exported before tmux starts in order to reach the client. The socket
    // is the one the probe found, which can differ from the one requested.
    const QString line =
        attachEnvironment + TmuxAttachPreambleFilter::markerCommand() + QStringLiteral("; ") +
        TmuxCommands::attach(sessionName, presence.socketName, peerPolicy) + QLatin1Char('\n');
    // C++ does not allow co_await inside a catch handler, and closing the channel has to be
    // awaited. The failure is therefore stored, the channel closed outside the handler, and the
    // error then thrown on to the caller.
    std::exception_ptr sendFailure;
    try {
        co_await channel->send(line.toUtf8());
    } catch (...) {
        sendFailure = std::current_exception();
    }
    if (sendFailure) {
        co_await channel->close();
        std::rethrow_exception(sendFailure);
    }
    co_await awaitRemoteScreenDraw(channel, m_timing.firstScreenDeadline, m_timing.firstScreenPoll,
                                   cancellation);
    co_return channel;
}

// Polls until the channel reports a draw or the deadline passes. With a deadline of 1000 ms and a
// poll of 300 ms it looks at about 0, 300, 600, 900 and 1200 ms and gives up at the last, so it
// can overrun by up to one poll. Cancellation ends the wait without an error and leaves the
// channel open.
QCoro::Task<void> TmuxService::awaitRemoteScreenDraw(std::shared_ptr<SSHTerminalChannel> channel,
                                                     std::chrono::milliseconds deadline,
                                                     std::chrono::milliseconds poll,
                                                     CancellationToken cancellation) {
    QElapsedTimer started;
    started.start();
    while (!channel->remoteScreenDidDrawOrUnknown() && !cancellation.isCancelled()) {
        // Checked after the draw test, so a screen that appears during the last sleep is still
        // accepted. On timeout the channel is closed here, because the caller gets an exception
        // and no channel to close.
        if (started.elapsed() >= deadline.count()) {
            co_await channel->close();
            throw SSHError::channelClosed();
        }
        co_await QCoro::sleepFor(poll);
    }
}

// Acts on the given socket only, with no search across the others. The command's output is
// discarded, so a normal return means the command ran, not that a session of that name existed.
QCoro::Task<void> TmuxService::killSession(QString name, Socket socketName,
                                           CancellationToken cancellation) const {
    requireSessionName(name);
    co_await run(TmuxCommands::killSession(name, socketName), CommandKind::probe, cancellation);
}

// Aimed at a socket rather than at a session, hence no session name to check.
QCoro::Task<void> TmuxService::forceFullRepaint(Socket socketName,
                                                CancellationToken cancellation) const {
    co_await run(TmuxCommands::refreshClient(socketName), CommandKind::probe, cancellation);
}

// A failed query counts as no clients, so 0 means either that nobody is attached or that the host
// could not be asked. A bad session name still throws, since the check stands outside
// noneOnFailure.
QCoro::Task<int> TmuxService::countAttachedClients(QString sessionName, Socket socketName,
                                                   CancellationToken cancellation) const {
    requireSessionName(sessionName);
    const auto output = co_await noneOnFailure(
        run(TmuxCommands::listClients(sessionName, socketName), CommandKind::probe, cancellation));
    co_return output ? countClientLines(*output) : 0;
}

// Counts the lines that hold something other than blanks: "a\n  \nb\n" gives 2, as the middle line
// is only spaces and the empty piece after the last newline is skipped.
int TmuxService::countClientLines(const QString& output) {
    int count = 0;
    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        count +=
            std::any_of(line.begin(), line.end(), [](QChar c) { return !isHorizontalSpace(c); })
                ? 1
                : 0;
    }
    return count;
}

QCoro::Task<bool> TmuxService::paneIsAlternate(QString sessionName, Socket socketName,
                                               CancellationToken cancellation) const {
    requireSessionName(sessionName);
    const QString output = co_await run(TmuxCommands::paneIsAlternate(sessionName, socketName),
                                        CommandKind::probe, cancellation);
    // Anything but a lone 1 means no, an empty reply included.
    co_return output.trimmed() == QStringLiteral("1");
}

QCoro::Task<TmuxService::PaneLayoutInfo>
TmuxService::paneLayoutInfo(QString sessionName, Socket socketName,
                            CancellationToken cancellation) const {
    requireSessionName(sessionName);
    co_return parsePaneLayout(co_await run(TmuxCommands::paneLayoutInfo(sessionName, socketName),
                                           CommandKind::probe, cancellation));
}

// Reads "panes:windows". "3:2" gives 3 panes and 2 windows. Without a colon, "3" sets the panes
// and leaves the windows at the struct's initial value. A piece that is not an integer becomes 1,
// so ":2" gives 1 and 2, and "3:2:1" gives 3 and 1 because everything after the first colon is
// read as one number.
TmuxService::PaneLayoutInfo TmuxService::parsePaneLayout(const QString& output) {
    const QString text = output.trimmed();
    const qsizetype colon = text.indexOf(u':');
    const QString first = colon < 0 ? text : text.left(colon);
    PaneLayoutInfo layout;
    layout.activeWindowPanes = signedInteger(first).value_or(1);
    if (colon >= 0) {
        layout.sessionWindows = signedInteger(text.mid(colon + 1)).value_or(1);
    }
    return layout;
}

QCoro::Task<QString> TmuxService::captureScrollbackPlain(QString sessionName, Socket socketName,
                                                         int lines,
                                                         CancellationToken cancellation) const {
    requireSessionName(sessionName);
    const QString output =
        co_await run(TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName, lines),
                     CommandKind::capture, cancellation);
    // Trimming keeps the line breaks as they were, and the second step makes them uniform, so the
    // text keeps its number of lines.
    co_return normalizeLineBreaksForRenderer(trimTrailingWhitespacePerLine(output));
}

// The form without a memory: it asks for a full sweep, collects the whole output and parses it
// where the coroutine resumes. The overload below streams it instead.
QCoro::Task<QList<PaneTail>> TmuxService::sampleAllPaneTails(CancellationToken cancellation) const {
    co_return TmuxListParser::parsePaneTails(
        co_await run(TmuxCommands::captureAllPaneTails(), CommandKind::sweep, cancellation));
}

QCoro::Task<QList<PaneTail>>
TmuxService::sampleAllPaneTails(std::shared_ptr<PaneSweepMemory> memory,
                                CancellationToken cancellation, PaneChunks chunks) const {
    // Built in a statement of its own, before the memory is moved into readSweep. Inside one call
    // the order in which arguments are evaluated is not fixed, and the pointer could already be
    // empty when recallOf reads it.
    const QString command = TmuxCommands::captureAllPaneTails(recallOf(*memory));
    auto reading =
        readSweep(command, 0, std::move(memory), std::move(cancellation), std::move(chunks));
    co_return (co_await std::move(reading)).tails;
}

QCoro::Task<TmuxService::HostAndPaneTails>
TmuxService::sampleHostAndPaneTails(std::shared_ptr<PaneSweepMemory> memory,
                                    CancellationToken cancellation, PaneChunks chunks) const {
    // Same order as above: the command has to be ready before the memory is moved away.
    const QString command = TmuxCommands::hostnameThenPaneTails(recallOf(*memory));
    auto reading =
        readSweep(command, 1, std::move(memory), std::move(cancellation), std::move(chunks));
    PaneSweepReading::Sample sample = co_await std::move(reading);
    // The host name is the one section ahead of the tails, hence index 0. If it is missing or
    // blank the name is none and the tails are still returned.
    co_return HostAndPaneTails{sample.parts[0] ? hostnameFrom(*sample.parts[0]) : std::nullopt,
                               std::move(sample.tails)};
}

QCoro::Task<std::optional<PaneTail>>
TmuxService::samplePaneTail(QString sessionName, Socket socketName,
                            CancellationToken cancellation) const {
    // The builder may decline to make a command for this target; the answer is then none and
    // nothing is sent.
    const auto command = TmuxCommands::samplePaneTail(sessionName, socketName);
    if (!command) {
        co_return std::nullopt;
    }
    const QList<PaneTail> panes = TmuxListParser::parsePaneTails(
        co_await run(*command, CommandKind::discovery, cancellation));
    // Only the first parsed pane is used; an empty reply gives none.
    co_return panes.isEmpty() ? std::nullopt : std::optional<PaneTail>(panes.first());
}

QCoro::Task<QList<TmuxListParser::SidecarTitle>>
TmuxService::discoverSidecarTitles(CancellationToken cancellation) const {
    const QString output =
        co_await run(TmuxCommands::discoverSidecarTitles, CommandKind::discovery, cancellation);
    // This call remembers nothing: the memory is a temporary that lasts for the one restore.
    // discoveryRound restores the same kind of rows from a memory that its caller keeps.
    co_return TmuxListParser::parseSidecarTitles(PaneBindingMemory().restore(output, u'|'));
}

// A single look with a new, empty memory. Callers that ask repeatedly should keep one and use the
// overload below.
QCoro::Task<QList<TmuxListParser::AgentSessionId>>
TmuxService::discoverAgentSessionIds(CancellationToken cancellation) const {
    auto ids = discoverAgentSessionIds(std::make_shared<PaneBindingMemory>(), cancellation);
    co_return co_await std::move(ids);
}

QCoro::Task<QList<TmuxListParser::AgentSessionId>>
TmuxService::discoverAgentSessionIds(std::shared_ptr<PaneBindingMemory> memory,
                                     CancellationToken cancellation) const {
    // The states sent here and the restore below must come from the same memory, since the host is
    // told what that memory already holds. The restore has to happen before the parse.
    const QString output =
        co_await run(TmuxCommands::discoverAgentSessionIdsKeeping(memory->boundStates()),
                     CommandKind::discovery, cancellation);
    co_return TmuxListParser::parseAgentSessionIds(memory->restore(output, u'|'));
}

// Fetches in one command what would otherwise take several. The reply has six parts: 0 the session
// listing, 1 the sidecar titles, 2 the agent session ids, and 3 to 5 the pane extras. A part that
// did not arrive leaves its field in the round as it was initialised, so a caller can use the
// rest.
QCoro::Task<TmuxService::DiscoveryRound>
TmuxService::discoveryRound(std::shared_ptr<PaneBindingMemory> filesMemory,
                            std::shared_ptr<PaneBindingMemory> bindingsMemory,
                            std::shared_ptr<PaneBindingMemory> titlesMemory,
                            std::shared_ptr<AgentListMemory> agentListMemory,
                            CancellationToken cancellation) const {
    // Files, bindings and titles are three memories of the same type, so the compiler does not
    // catch a swap. Each must be the one that restores its own part below.
    const QString command =
        TmuxCommands::discoveryRound(filesMemory->boundStates(), bindingsMemory->boundStates(),
                                     titlesMemory->boundStates(), agentListMemory->command());
    QList<std::optional<QString>> parts = TmuxListParser::parseTogether(
        co_await run(command, CommandKind::discovery, cancellation), 6);
    // Has to come before the extras are cut out of the list, because mid(3) copies the parts as
    // they are at that point.
    if (parts[3])
        parts[3] = agentListMemory->restore(*parts[3]);
    DiscoveryRound round;
    if (parts[0])
        round.listing = TmuxListParser::parse(*parts[0]);
    if (parts[1])
        round.sidecars = TmuxListParser::parseSidecarTitles(titlesMemory->restore(*parts[1], u'|'));
    if (parts[2])
        round.agentIds =
            TmuxListParser::parseAgentSessionIds(filesMemory->restore(*parts[2], u'|'));
    // After the cut, parts 3, 4 and 5 become 0, 1 and 2, the same layout samplePaneExtras gets
    // from its own three-part reply.
    round.extras = paneExtrasFrom(parts.mid(3), *bindingsMemory);
    co_return round;
}

QCoro::Task<QList<TmuxListParser::CrossAccountPairing>>
TmuxService::listCrossAccountPairings(CancellationToken cancellation) const {
    co_return TmuxListParser::parseCrossAccountPairings(
        co_await run(TmuxCommands::listCrossAccountPairings, CommandKind::discovery, cancellation));
}

QCoro::Task<QList<TmuxListParser::LastHumanTurn>>
TmuxService::lastHumanTurns(QList<TmuxCommands::TranscriptOwnerPair> pairs,
                            CancellationToken cancellation) const {
    const QString command = TmuxCommands::lastHumanTurns(pairs);
    // "true" is the shell command that does nothing, here the builder's sign that there is nothing
    // to ask. The round trip is saved and the list is empty.
    if (command == QLatin1String("true")) {
        co_return {};
    }
    co_return TmuxListParser::parseLastHumanTurns(
        co_await run(command, CommandKind::discovery, cancellation));
}

// The common end of the transcript readers: it runs the command as a transfer under the
// connection's endpoint key, so the shared registry knows of it while it lasts. The lambda keeps
// copies of its arguments but a bare pointer to the service.
QCoro::Task<QString> TmuxService::readTranscript(QString command, qint64 outputCeiling,
                                                 CancellationToken cancellation) const {
    // Bound before awaiting: temporaries inside a co_await expression are not safe with g++ 12.
    const auto body = [this, command, outputCeiling, cancellation]() {
        return runWithin(command, outputCeiling, CommandKind::transcriptRead, cancellation);
    };
    // The body is passed on, not called here, so the registry decides when the read starts.
    auto transfer = HeavyTransferRegistry::shared().whileTransferring<QString>(
        m_connection->endpointKey(), body);
    co_return co_await std::move(transfer);
}

QCoro::Task<QString> TmuxService::readClaudeTranscript(QString sessionId,
                                                       std::optional<QString> ownerUser,
                                                       qint64 maxBytes, bool filtered,
                                                       std::optional<QString> knownStat,
                                                       CancellationToken cancellation) const {
    // Clamped once, and the same figure is used for the command and for the ceiling. Working out
    // the ceiling from the raw maxBytes could put it below what the host was told it may send.
    const qint64 budget = TmuxCommands::clampedBudget(maxBytes);
    const QString command =
        TmuxCommands::readClaudeTranscriptTail(sessionId, ownerUser, budget, filtered, knownStat);
    // A filtered read is allowed eight times its budget, a plain one just the budget, each plus
    // the allowance. A budget of 65536 gives 524288 + 4096 = 528384 bytes filtered and 69632
    // plain.
    const qint64 ceiling = (filtered ? 8 * budget : budget) + envelopeAllowance;
    auto read = readTranscript(command, ceiling, cancellation);
    co_return co_await std::move(read);
}

// Finds the transcript by working directory, with an optional session path, where the Claude
// reader goes by session id. There is no filtered form, so the ceiling is the budget plus the
// allowance.
QCoro::Task<QString> TmuxService::readCodexTranscript(
    QString workingDirectory, std::optional<QString> ownerUser, std::optional<QString> sessionPath,
    qint64 maxBytes, std::optional<QString> knownStat, CancellationToken cancellation) const {
    const qint64 budget = TmuxCommands::clampedBudget(maxBytes);
    const QString command = TmuxCommands::readCodexTranscriptTail(workingDirectory, ownerUser,
                                                                  sessionPath, budget, knownStat);
    const qint64 ceiling = budget + envelopeAllowance;
    auto read = readTranscript(command, ceiling, cancellation);
    co_return co_await std::move(read);
}

QCoro::Task<QString> TmuxService::readGeminiTranscript(
    QString workingDirectory, std::optional<QString> ownerUser, std::optional<QString> sessionPath,
    qint64 maxBytes, std::optional<QString> knownStat, CancellationToken cancellation) const {
    const qint64 budget = TmuxCommands::clampedBudget(maxBytes);
    const QString command = TmuxCommands::readGeminiTranscriptTail(workingDirectory, ownerUser,
                                                                   sessionPath, budget, knownStat);
    const qint64 ceiling = budget + envelopeAllowance;
    auto read = readTranscript(command, ceiling, cancellation);
    co_return co_await std::move(read);
}

// The counterpart of the tail reader above. It takes no knownStat, so the caller cannot tell the
// host which state of the file it has already seen.
QCoro::Task<QString> TmuxService::readGeminiTranscriptHead(QString workingDirectory,
                                                           std::optional<QString> ownerUser,
                                                           std::optional<QString> sessionPath,
                                                           qint64 maxBytes,
                                                           CancellationToken cancellation) const {
    const qint64 budget = TmuxCommands::clampedBudget(maxBytes);
    const QString command =
        TmuxCommands::readGeminiTranscriptHead(workingDirectory, ownerUser, sessionPath, budget);
    const qint64 ceiling = budget + envelopeAllowance;
    auto read = readTranscript(command, ceiling, cancellation);
    co_return co_await std::move(read);
}

// Takes no working directory: the session path and the owner are all it has to go by. The variant
// below covers a caller that knows the workspace but not the path.
QCoro::Task<QString> TmuxService::readAntigravityTranscript(std::optional<QString> ownerUser,
                                                            std::optional<QString> sessionPath,
                                                            qint64 maxBytes,
                                                            std::optional<QString> knownStat,
                                                            CancellationToken cancellation) const {
    const qint64 budget = TmuxCommands::clampedBudget(maxBytes);
    const QString command =
        TmuxCommands::readAntigravityTranscriptTail(ownerUser, sessionPath, budget, knownStat);
    const qint64 ceiling = budget + envelopeAllowance;
    auto read = readTranscript(command, ceiling, cancellation);
    co_return co_await std::move(read);
}

QCoro::Task<QString> TmuxService::readAntigravityTranscriptByWorkspace(
    QString workingDirectory, std::optional<QString> ownerUser, qint64 maxBytes,
    std::optional<QString> knownStat, CancellationToken cancellation) const {
    const qint64 budget = TmuxCommands::clampedBudget(maxBytes);
    const QString command = TmuxCommands::readAntigravityTranscriptByWorkspaceTail(
        workingDirectory, ownerUser, budget, knownStat);
    const qint64 ceiling = budget + envelopeAllowance;
    auto read = readTranscript(command, ceiling, cancellation);
    co_return co_await std::move(read);
}

// Unlike the readers above it takes no byte budget and goes through run(), so the fixed ceiling of
// its kind applies and the shared transfer registry is not involved.
QCoro::Task<QString>
TmuxService::readDetachedConversationTranscript(QString sessionId, std::optional<QString> ownerUser,
                                                CancellationToken cancellation) const {
    // A coroutine lambda whose captures live in the lambda object, not in the coroutine. Passing
    // it to reportingRecoverErrors by value gives it a home for the whole run.
    const auto body = [=, this]() -> QCoro::Task<QString> {
        const auto command = TmuxCommands::detachedConversationTranscript(sessionId, ownerUser);
        if (!command) {
            throw RecoverError::transcriptUnavailable();
        }
        const QString output = co_await run(*command, CommandKind::transcriptRead, cancellation);
        // A blank reply is treated like a target no command could be built for: both end as
        // transcriptUnavailable. Text that does arrive is returned untrimmed.
        if (output.trimmed().isEmpty()) {
            throw RecoverError::transcriptUnavailable();
        }
        co_return output;
    };
    // Bound before awaiting: temporaries inside a co_await expression are not safe with g++ 12.
    auto mapped = reportingRecoverErrors<QString>(body);
    co_return co_await std::move(mapped);
}

// Checks that the launcher exists and then runs its listing. Both words are pasted between single
// quotes as they stand, so they must be plain words without quotes; the callers here pass literals
// or a name matched against a fixed list.
QCoro::Task<QList<KCRScriptParser::Entry>>
TmuxService::listWithLauncher(QString launcher, QString listing, std::optional<AgentKind> kind,
                              CancellationToken cancellation) const {
    // The trailing true makes the check succeed even when nothing is found, so a missing launcher
    // shows as empty output and not as a failed command. A login shell is used so that the user's
    // profile can extend PATH, here and in the listing.
    const QString check = QStringLiteral("bash -lc 'command -v ") + launcher +
                          QStringLiteral("' 2>/dev/null || true");
    const QString list =
        QStringLiteral("bash -lc '") + launcher + QLatin1Char(' ') + listing + QLatin1Char('\'');
    const auto body = [=, this]() -> QCoro::Task<QList<KCRScriptParser::Entry>> {
        // A separate probe, so that a missing launcher is reported as kcrNotInstalled; the listing
        // alone could not be told from one with no entries.
        const QString found = co_await run(check, CommandKind::probe, cancellation);
        if (found.trimmed().isEmpty()) {
            throw RecoverError::kcrNotInstalled();
        }
        const QString output = co_await run(list, CommandKind::listing, cancellation);
        // The parser follows from the kind: without one the output is read as a kcr script, with
        // one it is read for that agent and launcher.
        co_return kind ? AgentResumeScriptParser::parse(output, *kind, launcher)
                       : KCRScriptParser::parse(output);
    };
    auto mapped = reportingRecoverErrors<QList<KCRScriptParser::Entry>>(body);
    co_return co_await std::move(mapped);
}

QCoro::Task<QList<KCRScriptParser::Entry>>
TmuxService::listRecoverableClaudeSessions(CancellationToken cancellation) const {
    auto listing = listWithLauncher(QStringLiteral("kcr"), QStringLiteral("--script"), std::nullopt,
                                    cancellation);
    co_return co_await std::move(listing);
}

// Differs from the method above only in the --unattached option, which narrows the listing to the
// sessions its name speaks of.
QCoro::Task<QList<KCRScriptParser::Entry>>
TmuxService::listDetachedClaudeSessions(CancellationToken cancellation) const {
    auto listing = listWithLauncher(QStringLiteral("kcr"), QStringLiteral("--unattached --script"),
                                    std::nullopt, cancellation);
    co_return co_await std::move(listing);
}

QCoro::Task<QList<KCRScriptParser::Entry>>
TmuxService::listResumableAgentSessions(AgentKind kind, CancellationToken cancellation) const {
    const QString launcher = AgentProfile::forKind(kind).resumeLauncher();
    static const QStringList listed{QStringLiteral("kxr"), QStringLiteral("kgr"),
                                    QStringLiteral("kqr")};
    // A kind whose launcher is not one of these three has nothing to list here and gives an empty
    // list without a command. That includes kcr, which the two methods above handle.
    if (!listed.contains(launcher)) {
        co_return {};
    }
    auto listing =
        listWithLauncher(launcher, QStringLiteral("--script --limit 60"), kind, cancellation);
    co_return co_await std::move(listing);
}

QCoro::Task<QString> TmuxService::fetchAgentListJSON(CancellationToken cancellation) const {
    co_return co_await run(TmuxCommands::agentListJSON, CommandKind::discovery, cancellation);
}

// Returns the raw text, restored but not parsed. As in the other memory-backed calls, the memory
// that supplied the states has to do the restoring.
QCoro::Task<QString> TmuxService::samplePaneAgentBindings(std::shared_ptr<PaneBindingMemory> memory,
                                                          CancellationToken cancellation) const {
    const QString output = co_await run(TmuxCommands::paneAgentBindings(memory->boundStates()),
                                        CommandKind::discovery, cancellation);
    co_return memory->restore(output);
}

QCoro::Task<QString> TmuxService::samplePaneWorkingDirs(CancellationToken cancellation) const {
    co_return co_await run(TmuxCommands::paneWorkingDirs, CommandKind::discovery, cancellation);
}

// One command for three readings. The 3 has to match the number of sections the command prints,
// because paneExtrasFrom indexes the list without checking its length.
QCoro::Task<TmuxService::PaneExtras>
TmuxService::samplePaneExtras(std::shared_ptr<PaneBindingMemory> memory,
                              CancellationToken cancellation) const {
    const QString command = TmuxCommands::paneExtras(memory->boundStates());
    co_return paneExtrasFrom(TmuxListParser::parseTogether(
                                 co_await run(command, CommandKind::discovery, cancellation), 3),
                             *memory);
}

// Expects at least three parts, in the order of the struct's fields. Only the bindings were
// shortened by the memory, so only they are restored; a missing part stays none.
TmuxService::PaneExtras TmuxService::paneExtrasFrom(const QList<std::optional<QString>>& parts,
                                                    PaneBindingMemory& memory) {
    PaneExtras extras{parts[0], parts[1], parts[2]};
    if (extras.bindings)
        extras.bindings = memory.restore(*extras.bindings);
    return extras;
}

// Prints an "S name content" line for each file of session ids, then runs a small Python program
// once per meta.json, with the path as its second argument. The existence tests are needed because
// a glob without matches stays in the loop as literal text.
QCoro::Task<QString> TmuxService::fetchAgentParentLinks(CancellationToken cancellation) const {
    // Built once, as nothing in it varies from call to call. The program travels as Base64, which
    // contains no quotes, spaces or newlines, and so fits inside both the single and the double
    // quotes of the shell line.
    static const QString command =
        QStringLiteral(
            R"X(bash -lc 'for f in "$HOME"/.claude/agent-session-ids/*; do [ -e "$f" ] && echo "S $(basename "$f") $(cat "$f" 2>/dev/null)"; done 2>/dev/null; for m in "$HOME"/.norvanta-agents/agents/*/meta.json; do [ -e "$m" ] && python3 -c "import base64,sys;exec(base64.b64decode(sys.argv[1]))" )X") +
        QString::fromLatin1(QByteArray(tmuxprograms::parentLinks.data(),
                                       static_cast<qsizetype>(tmuxprograms::parentLinks.size()))
                                .toBase64()) +
        QStringLiteral(R"X( "$m" 2>/dev/null; done 2>/dev/null')X");
    // A failure gives an empty string, so the caller cannot tell it from a host without any links.
    co_return (co_await noneOnFailure(run(command, CommandKind::discovery, cancellation)))
        .value_or(QString());
}

QCoro::Task<QString> TmuxService::fetchDeputyDirectoryJSON(CancellationToken cancellation) const {
    // The script is placed between single quotes and must be escaped first, or a quote inside it
    // would end the argument early.
    const QString command = QStringLiteral("bash -lc '") +
                            TmuxCommands::escape(TmuxCommands::fetchDeputyDirectoryScript) +
                            QLatin1Char('\'');
    co_return co_await run(command, CommandKind::discovery, cancellation);
}

// Removes spaces and tabs before each line break and at the end of the text, and copies the breaks
// as they are: "ab  \r\ncd\t" becomes "ab\r\ncd". A line of blanks becomes empty but is kept.
QString TmuxService::trimTrailingWhitespacePerLine(const QString& text) {
    QString result;
    result.reserve(text.size());
    const auto flushLine = [&](qsizetype begin, qsizetype end) {
        // Stops at the start of the line, so the trimming cannot run back into the previous break.
        while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) {
            --end;
        }
        result.append(QStringView(text).sliced(begin, end - begin));
    };
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r') {
            continue;
        }
        flushLine(lineStart, i);
        // A carriage return followed by a line feed is one break of two characters. In "a\r\nb"
        // the break is found at index 1, i moves to 2 and the next line starts at 3; taken singly,
        // the pair would be flushed as two lines.
        const qsizetype breakLength =
            text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        result.append(QStringView(text).sliced(i, breakLength));
        i += breakLength - 1;
        lineStart = i + 1;
    }
    // The last line has no break to trigger the flush. When the text ends in a break, or is empty,
    // this adds nothing.
    flushLine(lineStart, text.size());
    return result;
}

// Makes each break "\r\n", whichever of the three forms it had: "a\nb\rc\r\nd" becomes
// "a\r\nb\r\nc\r\nd". A terminal moves down on a bare line feed without returning to the first
// column, so the lines would otherwise drift to the right. Text already in this form is unchanged.
QString TmuxService::normalizeLineBreaksForRenderer(const QString& text) {
    QString result;
    // Only a hint: a lone break grows by one character, and a text with more than 16 of them makes
    // the string grow as usual.
    result.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            // Skips the line feed of a pair, which would otherwise produce a second break and an
            // empty line.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            result.append(QStringLiteral("\r\n"));
        } else {
            result.append(text[i]);
        }
    }
    return result;
}

} // namespace pelicarte
