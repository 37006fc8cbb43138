// The reading state of a session: what it gathers before connecting, its one connection, the
// transcript stage (which reader each agent needs, the parse memo that spares an unchanged file,
// the owner retry, the Gemini head and Antigravity workspace fallbacks), the scrollback stage,
// and the local samples of what rendered badly, written off the GUI thread.
#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteCore/concurrency/UtilityPool.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/reading/ReadingIdentity.h"
#include "PelicarteKit/reading/ReadingReportFetch.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/sampling/StatusSamplingAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/reading/BrieferTerminalFooter.h"
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadableMisrenderCapture.h"
#include "PelicarteCore/reading/ReadingFallbackDecision.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/WithSSHConnection.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/status/ToolActivityCollapser.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace reading_fetches {

// How long a session without an identity may show as loading, counted from the opening of its
// reading view. After it the scrollback is shown instead.
constexpr qint64 identityGraceMs = 12'000;
constexpr qint64 claudeTailBytes = ReadingReportFetch::claudeTailBytes;
constexpr qint64 otherTailBytes = ReadingReportFetch::otherTailBytes;
constexpr qint64 geminiHeadBytes = 20'000'000;
// From this many records on, a parse that yields few messages or leaves many records unrecognised
// is suspected of having lost content. Shorter transcripts are left alone, since two messages out
// of five records prove nothing.
constexpr qint64 partialMinRecords = 20;
constexpr qint64 partialMaxMessages = 2;
constexpr double partialUnrecognizedShare = 0.1;
// A status look needs only the bottom of the pane, while the fallback shows the scrollback itself
// as the content and so asks for far more lines.
constexpr int statusLines = 200;
constexpr int fallbackLines = 1500;

const QString antigravityBrainPart = QStringLiteral("/.gemini/antigravity-cli/brain/");
const QString antigravityTranscriptEnd = QStringLiteral("/.system_generated/logs/transcript.jsonl");

// Folds an absent, an empty and an all-blank text into the same answer, so callers test one
// condition only.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// A transcript owner that is the login user reads as the login user.
std::optional<QString> ownerOtherThan(const std::optional<QString>& candidate,
                                      const QString& loginUser) {
    // The candidate is trimmed here but the login user is compared as given, so it must arrive
    // trimmed. With login user "deploy", the candidates " deploy " and "  " both give no owner,
    // while "build" stays "build".
    const std::optional<QString> owner = nonEmptyTrimmed(candidate);
    return owner == loginUser ? std::nullopt : owner;
}

// Tells whether the facts that could lead to a transcript are still to be found. Grok falls under
// the default: with a working directory it is not missing anything, although no reader serves it,
// so its view goes to the scrollback without a loading phase.
bool identityMissing(const ReadingFetchInputs& inputs) {
    switch (inputs.kind) {
    case AgentKind::unknown:
        return true;
    case AgentKind::claude:
        return inputs.conversationId.value_or(QString()).isEmpty();
    default:
        return inputs.workingDirectory.isEmpty() && !inputs.exactPath;
    }
}

// QUuid writes lower-case digits in braces; the samples carry the id in upper case without them.
QString serverIdText(const QUuid& serverId) {
    return serverId.toString(QUuid::WithoutBraces).toUpper();
}

// The request is moved into the job, so the writer thread owns its strings and the caller may go
// on or be destroyed at once. The outcome of the write is dropped; the report, which needs it,
// writes by another way.
void writeInBackground(ReadableMisrenderCapture::CaptureRequest request) {
    backgroundWriterPool().start(
        [request = std::move(request)] { ReadableMisrenderCapture::captureIfSuspected(request); });
}

struct ClaudeParse {
    QList<ReadingMessage> messages;
    qint64 unrecognized = 0;
    QList<ReadingTodo> todos;
};

QCoro::Task<ClaudeParse> parseClaudeOffThread(QString text) {
    auto parsing = QtConcurrent::run(&utilityPool(), [text] {
        ClaudeTranscriptParser::ParseDiagnostics parsed =
            ClaudeTranscriptParser::parseWithDiagnostics(QStringView(text));
        return ClaudeParse{std::move(parsed.messages), parsed.unrecognizedRecords,
                           ClaudeTranscriptParser::latestTodos(QStringView(text))};
    });
    co_return co_await std::move(parsing);
}

// The kind is the caller's decision, usually from kindUsed, and is not detected again here.
QCoro::Task<QList<ReadingMessage>> parseOffThread(QString text, ReadingTranscriptKind kind) {
    auto parsing = QtConcurrent::run(&utilityPool(), [text, kind] {
        return ReadingTranscriptParser::parse(QStringView(text), kind);
    });
    co_return co_await std::move(parsing);
}

// A follow-up read is best effort: its failure is an empty output.
QCoro::Task<QString> orEmpty(QCoro::Task<QString> read) {
    // Cancellation is caught here as well and looks like an empty output, which is why callers
    // check the token again right after awaiting.
    try {
        co_return co_await std::move(read);
    } catch (...) {
        co_return QString();
    }
}

// A stat describes one user's file, so it is sent only when the memo was made for the same owner.
// No owner means the login user, and two absent owners compare equal. Without a stat the server
// has nothing to compare with and the file is read in full.
std::optional<QString> knownStatFor(const std::optional<ReadingParseMemo>& memo,
                                    const std::optional<QString>& owner) {
    return memo && memo->ownerUser == owner ? std::optional(memo->stat) : std::nullopt;
}

// An unchanged reply is worth something only together with the memo it was compared against. The
// caller passes the memo it took before the read, so one that was replaced or removed meanwhile
// does not matter.
bool memoServes(const std::optional<ReadingParseMemo>& memo, const ReadingFetchEnvelope& envelope,
                const std::optional<QString>& owner) {
    return envelope.unchanged && memo && memo->ownerUser == owner;
}

// The content decides over the path: text fetched as Gemini but detected as Antigravity is parsed
// as Antigravity. A detected Claude format is ignored in favour of the fallback, since this is
// used for the other agents only.
ReadingTranscriptKind kindUsed(const QString& payload, ReadingTranscriptKind fallback) {
    const std::optional<ReadingTranscriptKind> detected =
        ReadingTranscriptParser::detect(payload, false);
    return detected && *detected != ReadingTranscriptKind::claude ? *detected : fallback;
}

// The other agents' parsers find no todos and leave no record unrecognised.
ReadingParseMemo otherAgentMemo(const QString& stat, const std::optional<QString>& owner,
                                const QList<ReadingMessage>& messages, qint64 recordCount,
                                bool truncated) {
    return {stat, owner, messages, {}, recordCount, 0, truncated};
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Written in the background; nobody waits for it.
void captureOtherAgentTranscript(const ReadingFetchInputs& inputs,
                                 const std::optional<QString>& owner, ReadingTranscriptKind fetch,
                                 ReadingTranscriptKind used, const QString& payload,
                                 qint64 messageCount, const QString& trigger) {
    const std::optional<QString> directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    // Asked before the command is built, so a transcript that would not be kept costs no more than
    // this question. The same directory goes into the question and the request.
    if (!ReadableMisrenderCapture::wouldCapture({payload, messageCount, 0, trigger, directory}))
        return;
    // The command is recorded with the sample, not run. Antigravity is chosen if either the fetch
    // or the parse was of that kind. No known stat is passed, so the recorded command reads the
    // transcript whatever the memo held.
    QString command;
    if (inputs.kind == AgentKind::codex)
        command = TmuxCommands::readCodexTranscriptTail(
            inputs.workingDirectory, owner, inputs.exactPath, otherTailBytes, std::nullopt);
    else if (used == ReadingTranscriptKind::antigravity ||
             fetch == ReadingTranscriptKind::antigravity)
        command = TmuxCommands::readAntigravityTranscriptTail(owner, inputs.exactPath,
                                                              otherTailBytes, std::nullopt);
    else
        command = TmuxCommands::readGeminiTranscriptTail(
            inputs.workingDirectory, owner, inputs.exactPath, otherTailBytes, std::nullopt);
    ReadableMisrenderCapture::CaptureRequest request;
    request.jsonl = payload;
    request.parsedMessageCount = messageCount;
    request.context = {ReadingFetches::readingCaptureAppVersion(),
                       serverIdText(inputs.key.serverId), inputs.key.sessionName, trigger};
    request.fetchCommand = command;
    request.directory = directory;
    writeInBackground(std::move(request));
}

struct CleanedScrollback {
    QString text;
    QList<ReadingTodo> todos;
};

// What one look at the pane yields. Left at its defaults it means that nothing could be seen, and
// the session's stored status is then not touched.
struct FreshStatus {
    std::optional<AwaitingState> state;
    std::optional<SessionStatus::AwaitingPrompt> prompt;
    QStringList queuedMessages;
};

// Runs on a worker, so it takes everything through the look and reads no shared state. An empty
// tail ends it early: an empty screen must not be read as a status.
FreshStatus lookAtPane(const ReadingFreshLook& look) {
    FreshStatus fresh;
    if (look.statusTail.isEmpty())
        return fresh;
    fresh.state = ReadingIdentity::readingFreshStatusState(look);
    // The prompt is sought only in the state that has one, so question-like text left on the
    // screen of a busy agent does not become a prompt.
    if (fresh.state == AwaitingState::agentAwaitingDecision)
        fresh.prompt = SessionStatus::awaitingPrompt(look.statusTail);
    fresh.queuedMessages = BrieferTerminalFooter::extractQueuedMessages(look.statusTail);
    return fresh;
}

// A sample taken over the call's connection; one that fails is none.
QCoro::Task<std::optional<PaneTail>> sampleReadingPane(const QObject* owner,
                                                       const TmuxService& service,
                                                       SessionStateKey key,
                                                       CancellationToken cancellation) {
    // Since failures and cancellation both come out as no sample, callers must check the token
    // themselves before going on. The service is held by reference and has to stay in the caller's
    // frame until this is awaited.
    if (cancellation.isCancelled())
        co_return std::nullopt;
    try {
        auto sampling = whileAlive(
            owner, service.samplePaneTail(key.sessionName, key.socketName, cancellation));
        co_return co_await std::move(sampling);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace reading_fetches

// Closing a reading view drops the session's memo, so the parsed messages are not kept for a view
// nobody has open. Reopening it reads and parses the transcript anew.
ReadingFetches::ReadingFetches(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.identity, &ReadingIdentity::readingViewClosed, this,
            [this](const SessionStateKey& key) { m_parseMemos.remove(key); });
}

// ---- The fetch and what it gathers first ----

ReadingFetchInputs
ReadingFetches::readingFetchInputs(const Server& server, const QString& sessionName,
                                   const std::optional<QString>& socketName) const {
    using namespace reading_fetches;
    // Gathered without an await, so the fields are one snapshot of the sources. The later stages
    // work from this copy and do not notice when a title, owner or directory changes during the
    // fetch.
    ReadingFetchInputs inputs;
    inputs.key = {server.id, sessionName, socketName};
    inputs.titleKey = {server.id, sessionName, socketName};
    inputs.loginUser = server.username.trimmed();
    inputs.conversationId =
        m_sources.labels.connectionInfo(server.id, sessionName, socketName, sessionName).sessionId;
    inputs.kind = m_sources.identity.readingAgentKind(server.id, sessionName, socketName);
    inputs.workingDirectory =
        m_sources.statusSampling.sessionWorkingDirs().get().value(inputs.key).trimmed();
    const SessionTitlesReading& titles = m_sources.titles;
    // The maps may hold the session under another spelling of its socket, so a plain lookup by key
    // could miss it.
    const auto titleOf = [](const QHash<LiveTitleKey, QString>& byTmux,
                            const SessionStateKey& key) {
        return SessionLabelsReading::titleAcrossSocketSpellings(byTmux, key.serverId,
                                                                key.sessionName, key.socketName);
    };
    // Claude transcripts are found by conversation id and need no path. Gemini and Qwen share one
    // map of paths; for the remaining kinds the path stays empty.
    if (inputs.kind == AgentKind::codex)
        inputs.exactPath = titleOf(titles.codexSessionPathsByTmux().get(), inputs.key);
    else if (inputs.kind == AgentKind::gemini || inputs.kind == AgentKind::qwen)
        inputs.exactPath = titleOf(titles.geminiSessionPathsByTmux().get(), inputs.key);
    // Both owners go through the same filter, so an owner that is present later on is another user
    // than the one logged in, and a read on that user's behalf is a different read.
    inputs.claudeOwnerUser =
        ownerOtherThan(m_sources.labels.resolvedClaudeOwnerUser(server.id, sessionName, socketName,
                                                                inputs.titleKey),
                       inputs.loginUser);
    inputs.agentOwnerUser = ownerOtherThan(
        titleOf(titles.agentSessionOwnersByTmux().get(), inputs.key), inputs.loginUser);
    return inputs;
}

// The answer for each early end of a fetch, and also the blank from which the scrollback stage
// builds its state. If the last sample showed a shell after the agent, the session is reported as
// ended rather than unreachable, because that much was known before the connection failed.
ReadingViewState ReadingFetches::unavailableReadingState(std::optional<AwaitingState> lastSampled) {
    ReadingViewContent content{ReadingViewContent::Unreachable{}};
    if (lastSampled == AwaitingState::shellAfterAgent)
        content = {ReadingViewContent::SessionEnded{}};
    return {std::move(content), false, std::nullopt, {}, {}, 0, 0, false, false};
}

// Fetches one view state over one connection: gather the inputs, connect, read the transcript,
// then the scrollback and status. Failures and cancellation inside these steps end in the
// unavailable state rather than an exception. After each await the object may be gone, so it is
// checked before a member is used again.
QCoro::Task<ReadingViewState> ReadingFetches::readingViewState(QUuid serverId, QString sessionName,
                                                               std::optional<QString> socketName,
                                                               AppModelTaskScope scope) {
    using namespace reading_fetches;
    const CancellationToken cancellation = scope.cancellation();
    const SessionStateKey key{serverId, sessionName, socketName};
    // Asked with contains first, because value alone would return a default state for a session
    // that was not sampled yet.
    const auto& states = m_sources.statusSampling.sessionStates().get();
    const std::optional<AwaitingState> lastSampled =
        states.contains(key) ? std::optional(states.value(key)) : std::nullopt;
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return unavailableReadingState(lastSampled);
    // Copied before the first await, since the saved servers can be edited or removed while the
    // fetch is waiting.
    const Server server = *found;
    const ReadingFetchInputs inputs = readingFetchInputs(server, sessionName, socketName);
    const bool missing = identityMissing(inputs);

    const QDateTime now = m_sources.clock.now();
    // With the view opened 11,999 ms ago the grace still runs; at 12,000 ms it is over.
    const bool graceElapsed =
        m_sources.records.readableOpenedSince(key, now).msecsTo(now) >= identityGraceMs;
    // Started even if the connection is not attempted below. The inputs are already gathered, so
    // what it finds can serve only a later fetch.
    if (missing)
        m_sources.identity.eagerlyResolveReadingIdentity(serverId, sessionName, socketName);
    // While retries are paused after a failed login, refreshing the view must not send the same
    // credentials again.
    if (m_sources.serverConnections.authRetryPausedServerIds().get().contains(serverId))
        co_return unavailableReadingState(lastSampled);

    // Follows the object's destruction while this coroutine is suspended; the plain this pointer
    // would not show it.
    const QPointer<ReadingFetches> alive(this);
    std::shared_ptr<SSHConnection> connection;
    std::exception_ptr connectFailure;
    bool connectCancelled = false;
    try {
        auto connecting = whileAlive(this, m_sources.connections.connectTo(server, cancellation));
        connection = co_await std::move(connecting);
    } catch (const CancellationError&) {
        // Kept apart from the failures, so that a cancelled connect is not noted against the
        // server.
        connectCancelled = true;
    } catch (...) {
        connectFailure = std::current_exception();
    }
    if (!alive || connectCancelled)
        co_return unavailableReadingState(lastSampled);
    // Called for success too, with a null exception, so the server's connection state hears of
    // both outcomes. It must stay ahead of the return for the failure.
    m_sources.connections.noteConnectResult(serverId, connectFailure);
    if (connectFailure)
        co_return unavailableReadingState(lastSampled);
    // Covers each way out of the coroutine between here and the reset below, so an early return
    // does not have to close the connection itself.
    BackgroundClose closing{connection};
    if (cancellation.isCancelled())
        co_return unavailableReadingState(lastSampled);

    // The transcript stage holds this by reference. It lives in this frame, which stays in place
    // until the stage has been awaited.
    const TmuxService service(connection);
    std::optional<ReadingTranscriptOutcome> outcome;
    // A stage that throws leaves the outcome empty and ends the fetch as unavailable. A stage that
    // merely finds no messages returns an outcome, and the scrollback then takes over.
    try {
        auto transcript = whileAlive(this, readingTranscriptStage(inputs, service, cancellation));
        outcome = co_await std::move(transcript);
    } catch (...) {
    }
    if (!alive || !outcome)
        co_return unavailableReadingState(lastSampled);
    // The scrollback stage closes the connection itself, awaiting it.
    closing.connection.reset();
    // Stays empty if the scrollback stage throws or gives up, and both then end as unavailable.
    // The request's last value lets the view show loading only while the identity is missing and
    // the grace still runs.
    std::optional<ReadingViewState> state;
    // A named request: GCC 12 destroys a braced temporary handed to a coroutine twice.
    ReadingScrollbackRequest request{inputs, *outcome, lastSampled, missing && !graceElapsed};
    try {
        auto scrollback =
            whileAlive(this, readingScrollbackStage(std::move(request), connection, cancellation));
        state = co_await std::move(scrollback);
    } catch (...) {
    }
    co_return state ? *state : unavailableReadingState(lastSampled);
}

// ---- The parse memos ----

void ReadingFetches::storeReadingParseMemo(const SessionStateKey& key, ReadingParseMemo memo) {
    // Inserted first and trimmed afterwards, skipping the new key, so the memo just stored
    // survives. The one evicted is simply the first other key met, not the oldest. Losing a memo
    // costs a full read and nothing else.
    m_parseMemos.insert(key, std::move(memo));
    while (m_parseMemos.size() > readingParseMemoCap) {
        for (auto other = m_parseMemos.begin(); other != m_parseMemos.end(); ++other)
            if (other.key() != key) {
                m_parseMemos.erase(other);
                // The erase invalidates the iterator, so the loop starts afresh if the size is
                // still above the cap.
                break;
            }
    }
}

// Hands out a copy, which a fetch can keep across its awaits while the stored memo is replaced,
// evicted or dropped.
std::optional<ReadingParseMemo> ReadingFetches::readingParseMemo(const SessionStateKey& key) const {
    return m_parseMemos.contains(key) ? std::optional(m_parseMemos.value(key)) : std::nullopt;
}

// The next fetch of each session then sends no known stat and reads its file in full. A fetch
// already under way keeps its own copy and may store a new memo afterwards.
void ReadingFetches::forgetReadingParseMemos() {
    m_parseMemos.clear();
}

// ---- The transcript stage ----

ReadingTranscriptKind ReadingFetches::readingFetchKind(ReadingTranscriptKind parserKind,
                                                       const std::optional<QString>& exactPath) {
    using namespace reading_fetches;
    // Only a Gemini session with an exact path can turn into an Antigravity one. Both the folder
    // and the end of the path must match:
    // "/home/deploy/.gemini/antigravity-cli/brain/a1/.system_generated/logs/transcript.jsonl"
    // does, another file below the same folder does not and is read as Gemini.
    if (parserKind != ReadingTranscriptKind::gemini || !exactPath)
        return parserKind;
    return exactPath->contains(antigravityBrainPart) &&
                   exactPath->endsWith(antigravityTranscriptEnd)
               ? ReadingTranscriptKind::antigravity
               : ReadingTranscriptKind::gemini;
}

QCoro::Task<ReadingTranscriptOutcome>
ReadingFetches::readingTranscriptStage(ReadingFetchInputs inputs, const TmuxService& service,
                                       CancellationToken cancellation) {
    // The reader is chosen before the inputs are moved into the stage. With no reader the default
    // outcome says that there was no transcript, which leaves the scrollback stage to show loading
    // or the fallback.
    switch (inputs.reader()) {
    case ReadingFetchInputs::Reader::claude: {
        auto claudeStage = claudeReadingTranscript(std::move(inputs), service, cancellation);
        co_return co_await std::move(claudeStage);
    }
    case ReadingFetchInputs::Reader::otherAgent: {
        auto otherStage = otherAgentReadingTranscript(std::move(inputs), service, cancellation);
        co_return co_await std::move(otherStage);
    }
    case ReadingFetchInputs::Reader::none:
        break;
    }
    co_return ReadingTranscriptOutcome{};
}

// Reads as the login user first and, only if that yields no messages, once more as the
// transcript's owner. Whatever was read, the outcome carries messages only when there are some.
// Suspicious results are sampled here, while the connection is still open.
QCoro::Task<ReadingTranscriptOutcome>
ReadingFetches::claudeReadingTranscript(ReadingFetchInputs inputs, const TmuxService& service,
                                        CancellationToken cancellation) {
    using namespace reading_fetches;
    const QPointer<ReadingFetches> alive(this);
    // The reader is Claude's only with a non-empty conversation id, so the optional holds a value
    // here.
    const QString conversationId = *inputs.conversationId;
    const std::optional<ReadingParseMemo> memo = readingParseMemo(inputs.key);

    // The flag asks for the filtered transcript. The stat goes along only if the memo is of the
    // login user's file; a memo made for the owner is kept for the second read.
    auto firstRead = whileAlive(
        this, service.readClaudeTranscript(conversationId, std::nullopt, claudeTailBytes, true,
                                           knownStatFor(memo, std::nullopt), cancellation));
    const QString first = co_await std::move(firstRead);
    const ReadingFetchEnvelope envelope = ReadingFetchEnvelope::parse(first);
    ClaudeParse parsed;
    qint64 recordCount = 0;
    bool truncated = false;
    const bool firstFromMemo = memoServes(memo, envelope, std::nullopt);
    if (firstFromMemo) {
        parsed = {memo->messages, memo->unrecognized, memo->todos};
        recordCount = memo->recordCount;
        truncated = memo->truncated;
    } else {
        // Counted on the raw payload rather than the parse, so that records which produced no
        // message still show up in the comparison further down.
        recordCount = ReadableMisrenderCapture::countJSONRecords(envelope.payload);
        truncated = TmuxCommands::outputContainsTruncationMarker(envelope.payload);
        auto parsing = whileAlive(this, parseClaudeOffThread(envelope.payload));
        parsed = co_await std::move(parsing);
        // Records without a single message are not remembered, or the next fetch would be told the
        // file is unchanged and get the empty parse back. With a stat, 40 records and 12 messages
        // are stored, 40 and 0 are not, and 0 and 0 are.
        if (envelope.stat && !(parsed.messages.isEmpty() && recordCount > 0))
            storeReadingParseMemo(inputs.key,
                                  {*envelope.stat, std::nullopt, parsed.messages, parsed.todos,
                                   recordCount, parsed.unrecognized, truncated});
    }

    // These two change together: the text a sample would hold and the user whose file it came
    // from, so that the sample's refetch reads the same file.
    QString captureText = envelope.payload;
    std::optional<QString> captureOwner;
    bool secondFromMemo = false;
    const std::optional<QString>& owner = inputs.claudeOwnerUser;
    // The session may run as another user, whose file the login user's read does not reach. A
    // failure of this second read counts as finding nothing and does not discard the first.
    if (parsed.messages.isEmpty() && owner) {
        auto ownerRead = whileAlive(
            this, orEmpty(service.readClaudeTranscript(conversationId, owner, claudeTailBytes, true,
                                                       knownStatFor(memo, owner), cancellation)));
        const QString second = co_await std::move(ownerRead);
        cancellation.throwIfCancelled();
        const ReadingFetchEnvelope envelope2 = ReadingFetchEnvelope::parse(second);
        if (memoServes(memo, envelope2, owner)) {
            secondFromMemo = true;
            parsed = {memo->messages, memo->unrecognized, memo->todos};
            // The counts of the two reads are not added up; the larger one stands for the
            // transcript. With 0 from the first read and 50 in the memo, the outcome reports 50.
            recordCount = std::max(memo->recordCount, recordCount);
            truncated = truncated || memo->truncated;
        } else {
            const bool truncated2 = TmuxCommands::outputContainsTruncationMarker(envelope2.payload);
            const qint64 count2 = ReadableMisrenderCapture::countJSONRecords(envelope2.payload);
            auto ownerParsing = whileAlive(this, parseClaudeOffThread(envelope2.payload));
            const ClaudeParse parsed2 = co_await std::move(ownerParsing);
            // Must run before the count is raised below, as it compares the two reads. With 3 and
            // 40 records the sample takes the owner's text; with 5 and 5 it keeps the login
            // user's.
            if (recordCount < count2) {
                captureText = envelope2.payload;
                captureOwner = owner;
            }
            recordCount = std::max(count2, recordCount);
            // An empty second parse leaves the first one in place, with its unrecognised count.
            // The memo gets this read's own count and truncation, not the merged ones, because it
            // has to describe the single file its stat belongs to.
            if (!parsed2.messages.isEmpty()) {
                parsed = parsed2;
                if (envelope2.stat)
                    storeReadingParseMemo(inputs.key,
                                          {*envelope2.stat, owner, parsed2.messages, parsed2.todos,
                                           count2, parsed2.unrecognized, truncated2});
            }
            truncated = truncated || truncated2;
        }
    }

    ReadingTranscriptOutcome outcome;
    // Set even if both reads came back empty: the conversation is known by its id, so the view has
    // no identity to wait for and must not show loading.
    outcome.hadTranscript = true;
    outcome.transcriptRecordCount = recordCount;
    outcome.unrecognizedRecordCount = parsed.unrecognized;
    outcome.todos = parsed.todos;
    const std::optional<QString> captureDirectory =
        ReadableMisrenderCapture::defaultCaptureDirectory();
    if (parsed.messages.isEmpty()) {
        // Too few records are not worth salvaging. What is recovered goes to the scrollback stage,
        // which passes it on when it decides the fallback content.
        if (recordCount >= ReadableMisrenderCapture::minRecordsForCapture) {
            auto salvaging = QtConcurrent::run(&utilityPool(), [captureText] {
                return ClaudeTranscriptParser::salvageRecords(
                    QStringView(captureText), ClaudeTranscriptParser::salvageRecordCap);
            });
            outcome.salvagedRecords = co_await std::move(salvaging);
        }
        // The salvage is awaited without a guard for the object's life, so that is checked here
        // before the next member call.
        if (alive && ReadableMisrenderCapture::wouldCapture(
                         {captureText, 0, 0, QStringLiteral("auto"), captureDirectory})) {
            auto capturing = captureReadingMisrender(
                service, conversationId, captureOwner, captureText, 0, parsed.unrecognized,
                inputs.key.serverId, inputs.key.sessionName, QStringLiteral("auto"), cancellation);
            // Awaited, because the sample refetches over this connection through the borrowed
            // service, and both must last until it is done.
            co_await std::move(capturing);
        }
        co_return outcome;
    }
    const qint64 messageCount = parsed.messages.size();
    // With 20 records, 2 messages are partial and 3 are not by that test. With 100 records and 50
    // messages, 10 unrecognised make exactly 0.1 and pass, while 11 are partial. The minimum in
    // front also keeps the division away from zero.
    const bool partial =
        recordCount >= partialMinRecords &&
        (messageCount <= partialMaxMessages ||
         double(parsed.unrecognized) / double(recordCount) > partialUnrecognizedShare);
    // A parse served from the memo was already judged when its text was read, so it is not sampled
    // again on each refresh of an unchanged file.
    if (!firstFromMemo && !secondFromMemo && partial && alive &&
        ReadableMisrenderCapture::wouldCapture({captureText, messageCount, parsed.unrecognized,
                                                QStringLiteral("partial"), captureDirectory})) {
        auto capturing = captureReadingMisrender(
            service, conversationId, captureOwner, captureText, messageCount, parsed.unrecognized,
            inputs.key.serverId, inputs.key.sessionName, QStringLiteral("partial"), cancellation);
        co_await std::move(capturing);
    }
    outcome.messages = std::move(parsed.messages);
    outcome.truncated = truncated;
    co_return outcome;
}

// Reads the transcript of a Codex, Gemini or Qwen session. A first read chosen by kind and path is
// followed, where it falls short, by the head of the file or by a search for an Antigravity
// transcript of the same workspace.
QCoro::Task<ReadingTranscriptOutcome>
ReadingFetches::otherAgentReadingTranscript(ReadingFetchInputs inputs, const TmuxService& service,
                                            CancellationToken cancellation) {
    using namespace reading_fetches;
    // The kind the text is parsed as unless its content says otherwise. Qwen shares Gemini's
    // reader and parser.
    const ReadingTranscriptKind parserKind = inputs.kind == AgentKind::codex
                                                 ? ReadingTranscriptKind::codex
                                                 : ReadingTranscriptKind::gemini;
    const ReadingTranscriptKind fetchKind = readingFetchKind(parserKind, inputs.exactPath);
    // The owner listed for the agent's own conversation is the closer match, so the one resolved
    // for Claude serves only in its absence.
    const std::optional<QString> owner =
        inputs.agentOwnerUser ? inputs.agentOwnerUser : inputs.claudeOwnerUser;
    const std::optional<ReadingParseMemo> memo = readingParseMemo(inputs.key);
    const std::optional<QString> knownStat = knownStatFor(memo, owner);

    // Only the selected call is made. Antigravity is read by its exact path alone, without the
    // working directory, and readingFetchKind picks it only when there is such a path.
    QCoro::Task<QString> firstRead =
        fetchKind == ReadingTranscriptKind::codex
            ? service.readCodexTranscript(inputs.workingDirectory, owner, inputs.exactPath,
                                          otherTailBytes, knownStat, cancellation)
        : fetchKind == ReadingTranscriptKind::antigravity
            ? service.readAntigravityTranscript(owner, inputs.exactPath, otherTailBytes, knownStat,
                                                cancellation)
            : service.readGeminiTranscript(inputs.workingDirectory, owner, inputs.exactPath,
                                           otherTailBytes, knownStat, cancellation);
    auto reading = whileAlive(this, std::move(firstRead));
    const QString first = co_await std::move(reading);
    const ReadingFetchEnvelope envelope = ReadingFetchEnvelope::parse(first);

    ReadingTranscriptOutcome outcome;
    // These two say how certain it is that the file belongs to this session. They are passed on to
    // the view state, even when the messages come from the memo.
    outcome.resolvedByNewestFallback =
        envelope.resolution == ReadingFetchEnvelope::Resolution::newest;
    outcome.resolvedByAmbiguousCwd = envelope.resolvedByAmbiguousCwd();
    bool emptyPayload = false;
    if (memoServes(memo, envelope, owner)) {
        outcome.hadTranscript = true;
        outcome.transcriptRecordCount = memo->recordCount;
        outcome.truncated = memo->truncated;
        // An empty list must leave the optional unset, because the scrollback stage takes a set
        // one as content to show and would skip its fallback.
        if (!memo->messages.isEmpty())
            outcome.messages = memo->messages;
    } else if (isBlank(envelope.payload)) {
        // Nothing was found, so the outcome keeps saying there was no transcript. The flag makes
        // the workspace search below run as it does for a guessed file.
        emptyPayload = true;
    } else {
        const QString& payload = envelope.payload;
        outcome.hadTranscript = true;
        outcome.truncated = TmuxCommands::outputContainsTruncationMarker(payload);
        outcome.transcriptRecordCount = ReadableMisrenderCapture::countJSONRecords(payload);
        const ReadingTranscriptKind used = kindUsed(payload, parserKind);
        auto parsing = whileAlive(this, parseOffThread(payload, used));
        const QList<ReadingMessage> messages = co_await std::move(parsing);
        if (!messages.isEmpty()) {
            outcome.messages = messages;
            if (envelope.stat)
                storeReadingParseMemo(inputs.key, otherAgentMemo(*envelope.stat, owner, messages,
                                                                 outcome.transcriptRecordCount,
                                                                 outcome.truncated));
            // Judged by the number of messages alone, as these parsers report no unrecognised
            // records. With 20 records, 2 messages are sampled and 3 are not.
            if (messages.size() <= partialMaxMessages &&
                outcome.transcriptRecordCount >= partialMinRecords)
                captureOtherAgentTranscript(inputs, owner, fetchKind, used, payload,
                                            messages.size(), QStringLiteral("partial"));
        } else if (inputs.kind != AgentKind::codex && outcome.truncated &&
                   fetchKind != ReadingTranscriptKind::antigravity &&
                   used != ReadingTranscriptKind::antigravity) {
            // A truncated tail of one JSON document cannot parse; its head can.
            auto headRead = whileAlive(this, orEmpty(service.readGeminiTranscriptHead(
                                                 inputs.workingDirectory, owner, inputs.exactPath,
                                                 geminiHeadBytes, cancellation)));
            const QString head = co_await std::move(headRead);
            // The helper has turned a cancellation into an empty head, so it is raised again here
            // before the result is judged.
            cancellation.throwIfCancelled();
            const ReadingFetchEnvelope headEnvelope = ReadingFetchEnvelope::parse(head);
            if (!isBlank(headEnvelope.payload)) {
                auto headParsing = whileAlive(
                    this, parseOffThread(headEnvelope.payload, ReadingTranscriptKind::gemini));
                const QList<ReadingMessage> headMessages = co_await std::move(headParsing);
                if (!headMessages.isEmpty()) {
                    outcome.messages = headMessages;
                    // The tail was cut, but the document parsed from its head, so the view need
                    // not announce a truncation. The record count stays that of the tail.
                    outcome.truncated = false;
                    if (headEnvelope.stat)
                        storeReadingParseMemo(
                            inputs.key, otherAgentMemo(*headEnvelope.stat, owner, headMessages,
                                                       outcome.transcriptRecordCount, false));
                }
            }
            // Taken whether or not the head helped, since it is the tail that gave no messages,
            // and the sample holds the tail.
            captureOtherAgentTranscript(inputs, owner, fetchKind, used, payload, 0,
                                        QStringLiteral("auto"));
        } else {
            captureOtherAgentTranscript(inputs, owner, fetchKind, used, payload, 0,
                                        QStringLiteral("auto"));
        }
    }

    // The newest file is only a guess at the session's transcript, and a blank payload is no file
    // at all. In both cases an Antigravity transcript that matches the workspace is the better
    // answer.
    const bool newest = outcome.resolvedByNewestFallback || emptyPayload;
    if (newest && (inputs.kind == AgentKind::gemini || inputs.kind == AgentKind::qwen) &&
        fetchKind != ReadingTranscriptKind::antigravity && !inputs.exactPath &&
        !inputs.workingDirectory.isEmpty()) {
        // No stat is sent and no memo stored for this transcript, so it is read and parsed anew
        // whenever the search runs.
        auto workspaceRead = whileAlive(
            this, orEmpty(service.readAntigravityTranscriptByWorkspace(
                      inputs.workingDirectory, owner, otherTailBytes, std::nullopt, cancellation)));
        const QString workspace = co_await std::move(workspaceRead);
        cancellation.throwIfCancelled();
        const ReadingFetchEnvelope workspaceEnvelope = ReadingFetchEnvelope::parse(workspace);
        if (!isBlank(workspaceEnvelope.payload)) {
            const QString& payload = workspaceEnvelope.payload;
            outcome.transcriptRecordCount = ReadableMisrenderCapture::countJSONRecords(payload);
            outcome.truncated = TmuxCommands::outputContainsTruncationMarker(payload);
            auto workspaceParsing = whileAlive(
                this,
                parseOffThread(payload, kindUsed(payload, ReadingTranscriptKind::antigravity)));
            const QList<ReadingMessage> messages = co_await std::move(workspaceParsing);
            // Replaces the messages of the guessed file even by nothing, so that messages, count
            // and truncation all describe the workspace transcript. The flags for an uncertain
            // match are cleared for the same reason.
            outcome.messages =
                messages.isEmpty() ? std::nullopt : std::optional<QList<ReadingMessage>>(messages);
            outcome.hadTranscript = true;
            outcome.resolvedByNewestFallback = false;
            outcome.resolvedByAmbiguousCwd = false;
        }
    }
    co_return outcome;
}

// ---- The scrollback stage ----

QCoro::Task<std::optional<ReadingViewState>>
ReadingFetches::readingScrollbackStage(ReadingScrollbackRequest request,
                                       std::shared_ptr<SSHConnection> connection,
                                       CancellationToken cancellation) {
    using namespace reading_fetches;
    // The references point into the request, which this coroutine holds by value in its own frame,
    // so they stay valid across the awaits.
    const ReadingFetchInputs& inputs = request.inputs;
    const ReadingTranscriptOutcome& outcome = request.outcome;
    const SessionStateKey& key = inputs.key;
    const StatusSamplingReading& sampling = m_sources.statusSampling;
    const QPointer<ReadingFetches> alive(this);
    // Takes care of the connection on the early returns; the regular end closes it explicitly
    // further down.
    BackgroundClose closing{connection};
    const TmuxService service(connection);
    const bool hasMessages = outcome.messages.has_value();
    // Shown only if there is really nothing yet: neither messages nor a transcript, and the
    // caller's grace still running.
    const bool loading = !hasMessages && !outcome.hadTranscript && request.loading;

    // Starts from the unavailable state so that each field has a neutral value; the branches below
    // replace the content.
    ReadingViewState state = unavailableReadingState(std::nullopt);
    state.transcriptRecordCount = outcome.transcriptRecordCount;
    state.undisplayedRecordCount = loading ? 0 : outcome.unrecognizedRecordCount;
    state.resolvedByNewestFallback = outcome.resolvedByNewestFallback;
    state.resolvedByAmbiguousCwd = outcome.resolvedByAmbiguousCwd;

    // With messages or loading the capture serves only as the status tail when no pane sample
    // can be had, so the sample is looked for first and the capture taken only without one.
    const bool statusOnly = hasMessages || loading;
    std::optional<PaneTail> sample;
    if (statusOnly) {
        // A recent sample spares a round trip to the server. Only without one is the pane sampled
        // over this connection.
        sample = sampling.cachedPaneTailSample(key);
        if (!sample)
            sample = co_await sampleReadingPane(this, service, key, cancellation);
        // A cancelled sampling looks like a missing one, so without this check the fetch would go
        // on to capture the scrollback.
        if (!alive || cancellation.isCancelled())
            co_return std::nullopt;
    }
    std::optional<QString> captured;
    // The sample is still empty whenever the scrollback itself is to be shown, so that case always
    // attempts a capture. Then 1500 lines are asked for, otherwise 200. A failed capture leaves
    // the text unset, which is not the same as an empty one.
    if (!sample) {
        try {
            auto capturing =
                whileAlive(this, service.captureScrollbackPlain(
                                     key.sessionName, key.socketName,
                                     statusOnly ? statusLines : fallbackLines, cancellation));
            captured = co_await std::move(capturing);
        } catch (...) {
        }
    }
    bool lookAtPaneNow = true;
    if (hasMessages) {
        state.content = {ReadingViewContent::Messages{*outcome.messages, outcome.truncated}};
        state.todos = outcome.todos;
    } else if (loading) {
        state.content = {ReadingViewContent::Loading{}};
    } else if (!captured) {
        // Without transcript, loading phase or capture the pane could not be reached, so the last
        // sampled state decides between ended and unreachable, and no look at the pane is tried.
        state.content = unavailableReadingState(request.lastSampled).content;
        lookAtPaneNow = false;
    } else {
        auto cleaning = QtConcurrent::run(&utilityPool(), [text = *captured] {
            const QString collapsed = ToolActivityCollapser::collapse(text);
            return CleanedScrollback{BrieferTerminalFooter::strip(collapsed).text,
                                     BrieferTerminalFooter::extractTodos(collapsed)};
        });
        const CleanedScrollback cleaned = co_await std::move(cleaning);
        state.content = ReadingFallbackDecision::fallbackContent(
            {outcome.hadTranscript, outcome.transcriptRecordCount, 0, cleaned.text},
            outcome.salvagedRecords);
        state.todos = cleaned.todos;
    }
    if (!alive || cancellation.isCancelled())
        co_return std::nullopt;

    // The other cases have looked for a sample already. Here the capture served as content, and a
    // sample is still preferred for the status; if there is none, the captured text is its tail.
    if (lookAtPaneNow && !statusOnly) {
        sample = sampling.cachedPaneTailSample(key);
        if (!sample)
            sample = co_await sampleReadingPane(this, service, key, cancellation);
    }
    // The guard is released first, so that the connection is closed once, here, and awaited. The
    // rest needs only local data, and the server is not kept waiting for it.
    closing.connection.reset();
    auto shutdown = connection->close();
    co_await std::move(shutdown);
    if (!alive || cancellation.isCancelled())
        co_return std::nullopt;

    // Without a look at the pane there was neither sample nor capture.
    const ReadingFreshLook look = freshLook(key, sample, captured);
    // The look is copied into the job, having been gathered on this side, so the worker does not
    // reach into the sources.
    auto looking = QtConcurrent::run(&utilityPool(), [look] { return lookAtPane(look); });
    const FreshStatus fresh = co_await std::move(looking);

    if (!alive)
        co_return std::nullopt;
    // The fresh look updates the session's status everywhere else too.
    if (fresh.state)
        m_sources.statusSamplingAsking.setSessionState(key, fresh.state);
    // The status is newer than the content, which was settled before the look, so it gets the last
    // word on what is shown.
    state.content =
        ReadingIdentity::readingContentAfterFreshStatus(std::move(state.content), fresh.state);
    state.isWorking = fresh.state == AwaitingState::agentBusy;
    state.prompt = fresh.prompt;
    state.queuedMessages = fresh.queuedMessages;
    co_return state;
}

// Collects what the status decision needs while still on the object's own thread. It has to be
// called before the fresh state is stored, because it reads the stored one as the previous state.
ReadingFreshLook ReadingFetches::freshLook(const SessionStateKey& key,
                                           const std::optional<PaneTail>& sample,
                                           const std::optional<QString>& captured) const {
    ReadingFreshLook look;
    look.statusTail = sample ? sample->tail : captured.value_or(QString());
    if (sample) {
        // Telling a dim suggestion from typed input takes the escape codes, which only a sample
        // carries. With a plain capture this field keeps its default.
        look.inputDraftIsDimGhost = SessionStatus::inputDraftIsDimGhost(sample->escapedBottom);
        look.currentCommand = sample->currentCommand;
        look.processTree = sample->processTree;
        look.agentProcessAlive = sample->agentAlive;
    }
    // A capture brings no command and a sample may lack one, so the listed session with the same
    // name and socket fills in. The first match is taken, and without a match the command stays
    // unknown.
    if (!look.currentCommand)
        for (const TmuxSession& session :
             m_sources.directory.sessionsByServerId().get().value(key.serverId))
            if (session.name == key.sessionName && session.socketName == key.socketName) {
                look.currentCommand = session.currentCommand;
                break;
            }
    const auto& states = m_sources.statusSampling.sessionStates().get();
    // Looked up rather than read by value, so that a session without a stored state leaves the
    // previous one unset.
    if (const auto previous = states.constFind(key); previous != states.cend())
        look.previousState = *previous;
    look.hasEverSeenAgent = m_sources.statusSampling.hasEverSeenAgent(key);
    return look;
}

// ---- Local samples ----

QString ReadingFetches::readingCaptureAppVersion(const std::optional<QString>& shortVersion,
                                                 const QString& commitSha) {
    // Version "1.4" with commit "abc123" gives "1.4 (abc123)", and without a commit just "1.4".
    // With no version at all the build's own line is used.
    if (!shortVersion)
        return BuildInfo::displayLine();
    if (commitSha.isEmpty())
        return *shortVersion;
    return *shortVersion + QStringLiteral(" (") + commitSha + QLatin1Char(')');
}

// An entry that is absent or not a string counts as no version, so a number is not turned into
// text.
QString ReadingFetches::readingCaptureAppVersion() {
    const QVariant version =
        BundleInfo::entries().value(QStringLiteral("CFBundleShortVersionString"));
    return readingCaptureAppVersion(
        version.typeId() == QMetaType::QString ? std::optional(version.toString()) : std::nullopt,
        BuildInfo::commitSha());
}

// Records that a view did not get past loading. There is no transcript to keep, so a small JSON
// document of the view's state takes its place in the sample. It needs no connection and returns
// before the file is written.
void ReadingFetches::captureReadingStuckLoading(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName,
                                                double secondsSinceOpen) {
    using namespace reading_fetches;
    const std::optional<ReadingRemoteSummary> summary =
        m_sources.records.readingSummary({serverId, sessionName, socketName});
    // Read once, so the time inside the document and the time of the request are the same.
    const QDateTime now = m_sources.clock.now();
    // A view without a summary counts as not rendered, with tick 0. The seconds lose their
    // fraction: 12.9 is written as 12.
    const QJsonObject document{
        {QStringLiteral("stuckLoading"), true},
        {QStringLiteral("sessionName"), sessionName},
        {QStringLiteral("socketName"), socketName.value_or(QString())},
        {QStringLiteral("serverId"), serverIdText(serverId)},
        {QStringLiteral("secondsSinceOpen"), qint64(secondsSinceOpen)},
        {QStringLiteral("renderTick"), summary ? qint64(summary->renderTick) : qint64(0)},
        {QStringLiteral("hasRendered"), summary && summary->hasRendered},
        {QStringLiteral("capturedAtMs"), now.toMSecsSinceEpoch()},
    };
    // QJsonObject keeps its keys sorted, so the compact form lists them in order.
    QString text = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
    if (text.isEmpty())
        text = QStringLiteral("{\"stuckLoading\": true}");
    ReadableMisrenderCapture::CaptureRequest request;
    request.jsonl = text;
    request.context = {readingCaptureAppVersion(), serverIdText(serverId), sessionName,
                       QStringLiteral("stuck-loading")};
    request.directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    request.now = now;
    writeInBackground(std::move(request));
}

// Adds the unfiltered transcript to the sample, so that records dropped by the filter can be
// compared with the analysed text. The extra read goes over the caller's connection, which is why
// callers await this although the write itself runs in the background.
QCoro::Task<void> ReadingFetches::captureReadingMisrender(
    const TmuxService& service, QString conversationId, std::optional<QString> ownerUser,
    QString jsonl, qint64 parsedMessageCount, qint64 unrecognizedRecordCount, QUuid serverId,
    QString sessionName, QString trigger, CancellationToken cancellation) {
    using namespace reading_fetches;
    const QPointer<ReadingFetches> alive(this);
    QString unfiltered;
    // The refetch is a bonus: if it fails, the sample is written without the raw text. Only a
    // cancellation or the end of the object stops it.
    try {
        auto refetch = whileAlive(this, service.readClaudeTranscript(conversationId, ownerUser,
                                                                     claudeTailBytes, false,
                                                                     std::nullopt, cancellation));
        unfiltered = co_await std::move(refetch);
    } catch (...) {
    }
    if (!alive || cancellation.isCancelled())
        co_return;
    const QString raw = ReadingFetchEnvelope::parse(unfiltered).payload;
    ReadableMisrenderCapture::CaptureRequest request;
    request.jsonl = std::move(jsonl);
    request.parsedMessageCount = parsedMessageCount;
    request.unrecognizedRecordCount = unrecognizedRecordCount;
    request.context = {readingCaptureAppVersion(), serverIdText(serverId), sessionName,
                       std::move(trigger)};
    // Left unset rather than empty, so that a sample without raw text does not look like one whose
    // transcript was empty.
    if (!raw.isEmpty())
        request.rawJsonl = raw;
    // The analysed text came from a filtered fetch, so that is the command recorded.
    request.fetchCommand = TmuxCommands::readClaudeTranscriptTail(
        conversationId, ownerUser, claudeTailBytes, true, std::nullopt);
    request.directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    request.now = m_sources.clock.now();
    writeInBackground(std::move(request));
}

// ---- The report ----

ReadingReportError ReadingFetches::readingReportFailure(const std::exception_ptr& error) const {
    // Wraps a failed fetch in the message meant for the user, since the report's caller shows the
    // error.
    return ReadingReportError(ConnectionErrors::diagnosticOf(error).userFacingMessage);
}

// Makes a sample at the user's request. Unlike the view's fetch it throws on failure, so the user
// learns the cause. True means a file was written, false that the transcript gave no reason to
// keep one.
QCoro::Task<bool> ReadingFetches::reportReadingMisrender(QUuid serverId, QString sessionName,
                                                         std::optional<QString> socketName,
                                                         AppModelTaskScope scope) {
    using namespace reading_fetches;
    const CancellationToken cancellation = scope.cancellation();
    cancellation.throwIfCancelled();
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        throw ReadingReportError::serverNotConfigured();
    const Server server = *found;
    const ReadingFetchInputs inputs = readingFetchInputs(server, sessionName, socketName);

    ReadingReportFetch::Fetched fetched;
    try {
        // The report opens a connection of its own and does not depend on a view fetch being under
        // way. The token is not given to the connect; it reaches the fetch and is checked once
        // more afterwards.
        auto fetching = whileAlive(
            this, withSSHConnection<ReadingReportFetch::Fetched>(
                      [this, server] { return m_sources.connections.connectTo(server); },
                      [inputs, cancellation](std::shared_ptr<SSHConnection> connection)
                          -> QCoro::Task<ReadingReportFetch::Fetched> {
                          const TmuxService service(connection);
                          co_return co_await ReadingReportFetch::fetch(inputs, service,
                                                                       cancellation);
                      }));
        fetched = co_await std::move(fetching);
    } catch (const CancellationError&) {
        // Passed on unchanged, or the general handler below would present a cancelled report as a
        // connection error.
        throw;
    } catch (...) {
        throw readingReportFailure(std::current_exception());
    }
    cancellation.throwIfCancelled();

    // The count and the write are awaited without a guard for the object's life, so the pointer
    // has to exist before the first of them.
    const QPointer<ReadingFetches> alive(this);
    auto counting =
        QtConcurrent::run(&utilityPool(), [text = fetched.filtered, kind = inputs.kind] {
            return ReadingReportFetch::countMessages(text, kind);
        });
    const qint64 parsedMessageCount = co_await std::move(counting);
    // There is no one left to answer, so the report ends as cancelled and does not touch the
    // sources below.
    if (!alive)
        throw CancellationError();
    cancellation.throwIfCancelled();
    ReadableMisrenderCapture::CaptureRequest request;
    request.parsedMessageCount = parsedMessageCount;
    request.jsonl = fetched.filtered;
    request.context = {readingCaptureAppVersion(), serverIdText(serverId), sessionName,
                       QStringLiteral("manual")};
    request.rawJsonl = fetched.raw;
    request.fetchCommand = fetched.command;
    request.directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    request.now = m_sources.clock.now();
    // Checked before the next question, which gets the directory too: a missing folder is an error
    // to show and must not pass as a transcript that needs no sample.
    if (!request.directory)
        throw ReadingReportError::noCaptureFolder();
    if (!ReadableMisrenderCapture::wouldCapture({request.jsonl, request.parsedMessageCount, 0,
                                                 request.context.trigger, request.directory}))
        co_return false;
    // Written on a worker, awaited: the answer says whether it was kept.
    auto writing = QtConcurrent::run(&utilityPool(), [request] {
        return ReadableMisrenderCapture::captureIfSuspected(request);
    });
    const std::optional<QString> written = co_await std::move(writing);
    // The checks above have already accepted the sample, so an absent path at this point is
    // reported as a failed write.
    if (!written)
        throw ReadingReportError::writeFailed();
    co_return true;
}

} // namespace pelicarte
