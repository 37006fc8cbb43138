// The transcript stage of the reading state: which reader each agent needs, the parse memo that
// spares an unchanged file, the owner retry, the Gemini head and Antigravity workspace
// fallbacks, and the automatic misrender captures.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/UtilityPool.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/reading/AntigravityTranscriptParser.h"
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/GeminiTranscriptParser.h"
#include "PelicarteCore/reading/ReadableMisrenderCapture.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace reading_transcript {

// Byte limits for reading the end of a transcript: one for Claude, one for the other agents. The
// far larger head limit is used only when a truncated Gemini tail gives no messages.
constexpr qint64 claudeTailBytes = 3'000'000;
constexpr qint64 otherTailBytes = 4'000'000;
constexpr qint64 geminiHeadBytes = 20'000'000;
// Together these mark a parse that looks too thin for its input. With 19 records nothing is
// partial; with 40 records, 2 messages are, and for Claude so are 5 unrecognized records, since 5
// / 40 = 0.125 exceeds 0.1. The other agents are judged by the first two limits alone.
constexpr qint64 partialMinRecords = 20;
constexpr qint64 partialMaxMessages = 2;
constexpr double partialUnrecognizedShare = 0.1;

const QString antigravityBrainPart = QStringLiteral("/.gemini/antigravity-cli/brain/");
const QString antigravityTranscriptEnd = QStringLiteral("/.system_generated/logs/transcript.jsonl");

// The same three values come either from a fresh parse or from the memo, so the code after the
// read need not care which.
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

QCoro::Task<QList<ReadingMessage>> parseOffThread(QString text, ReadingTranscriptKind kind) {
    auto parsing = QtConcurrent::run(&utilityPool(), [text, kind] {
        return ReadingTranscriptParser::parse(QStringView(text), kind);
    });
    co_return co_await std::move(parsing);
}

// A follow-up read is best effort: its failure is an empty output.
QCoro::Task<QString> orEmpty(QCoro::Task<QString> read) {
    try {
        // The await has to sit inside the try for the failure to be caught. Cancellation is
        // swallowed along with the rest, which is why callers follow this with throwIfCancelled.
        co_return co_await std::move(read);
    } catch (...) {
        co_return QString();
    }
}

// The remembered stat is offered only for the owner it was taken under, since another owner's read
// may reach a different file. Two absent owners count as equal.
std::optional<QString> knownStatFor(const std::optional<ReadingParseMemo>& memo,
                                    const std::optional<QString>& owner) {
    return memo && memo->ownerUser == owner ? std::optional(memo->stat) : std::nullopt;
}

// An unchanged reply is not enough: without a memo for the same owner there are no messages to
// serve, and the payload is handled as a fresh one.
bool memoServes(const std::optional<ReadingParseMemo>& memo, const ReadingFetchEnvelope& envelope,
                const std::optional<QString>& owner) {
    return envelope.unchanged && memo && memo->ownerUser == owner;
}

// Detection overrides the fallback, except that a Claude result is ignored. With gemini as the
// fallback, a detected antigravity gives antigravity, but a detected claude gives gemini.
ReadingTranscriptKind kindUsed(const QString& payload, ReadingTranscriptKind fallback) {
    const std::optional<ReadingTranscriptKind> detected =
        ReadingTranscriptParser::detect(payload, false);
    return detected && *detected != ReadingTranscriptKind::claude ? *detected : fallback;
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace reading_transcript

// Only the gemini kind is refined, and only when a path is known. Both the directory part and the
// ending must match: /.gemini/antigravity-cli/brain/x/.system_generated/logs/transcript.jsonl is
// read as antigravity, while another file below the same directory stays gemini.
ReadingTranscriptKind AppModel::readingFetchKind(ReadingTranscriptKind parserKind,
                                                 const std::optional<QString>& exactPath) {
    using namespace reading_transcript;
    if (parserKind != ReadingTranscriptKind::gemini || !exactPath)
        return parserKind;
    return exactPath->contains(antigravityBrainPart) &&
                   exactPath->endsWith(antigravityTranscriptEnd)
               ? ReadingTranscriptKind::antigravity
               : ReadingTranscriptKind::gemini;
}

// Sends each agent to its reader if there is enough to find a transcript by: a conversation id for
// Claude, a working directory or an exact path for Codex, Gemini and Qwen. Otherwise the outcome
// is returned unfilled and the pane has to supply the content. The service is held by reference
// and must outlive the task.
QCoro::Task<ReadingTranscriptOutcome>
AppModel::readingTranscriptStage(ReadingFetchInputs inputs, const TmuxService& service,
                                 CancellationToken cancellation) {
    const bool hasPlace = !inputs.workingDirectory.isEmpty() || inputs.exactPath.has_value();
    switch (inputs.kind) {
    case AgentKind::claude:
        // A missing id and an empty one are treated alike. This test also allows the Claude reader
        // to dereference the id without checking it.
        if (!inputs.conversationId.value_or(QString()).isEmpty()) {
            auto claudeStage = claudeReadingTranscript(std::move(inputs), service, cancellation);
            co_return co_await std::move(claudeStage);
        }
        break;
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        if (hasPlace) {
            auto otherStage = otherAgentReadingTranscript(std::move(inputs), service, cancellation);
            co_return co_await std::move(otherStage);
        }
        break;
    case AgentKind::grok:
    case AgentKind::unknown:
        break;
    }
    co_return ReadingTranscriptOutcome{};
}

// Reads first without an owner and, if that gives no messages, once more as the Claude owner. A
// failure of the first read reaches the caller, while a failure of the second counts as empty
// text. What was learned from both is then merged into one outcome.
QCoro::Task<ReadingTranscriptOutcome>
AppModel::claudeReadingTranscript(ReadingFetchInputs inputs, const TmuxService& service,
                                  CancellationToken cancellation) {
    using namespace reading_transcript;
    const QPointer<AppModel> alive(this);
    const QString conversationId = *inputs.conversationId;
    // A copy taken once at the start. Both reads are compared with this snapshot, so storing the
    // first read's result does not change what the owner read is matched against.
    const std::optional<ReadingParseMemo> memo =
        readingFetches().readingParseMemos.contains(inputs.key)
            ? std::optional(readingFetches().readingParseMemos.value(inputs.key))
            : std::nullopt;

    auto firstRead = whileAlive(
        this, service.readClaudeTranscript(conversationId, std::nullopt, claudeTailBytes, true,
                                           knownStatFor(memo, std::nullopt), cancellation));
    const QString first = co_await std::move(firstRead);
    const ReadingFetchEnvelope envelope = ReadingFetchEnvelope::parse(first);
    ClaudeParse parsed;
    qint64 recordCount = 0;
    bool truncated = false;
    // Remembered past this branch because a result served from the memo is kept out of the partial
    // capture further down.
    const bool firstFromMemo = memoServes(memo, envelope, std::nullopt);
    if (firstFromMemo) {
        parsed = {memo->messages, memo->unrecognized, memo->todos};
        recordCount = memo->recordCount;
        truncated = memo->truncated;
    } else {
        // Counted on the raw payload, apart from the parser, so that records which gave no message
        // still show up in the total.
        recordCount = ReadableMisrenderCapture::countJSONRecords(envelope.payload);
        truncated = TmuxCommands::outputContainsTruncationMarker(envelope.payload);
        auto parsing = whileAlive(this, parseClaudeOffThread(envelope.payload));
        parsed = co_await std::move(parsing);
        // Records without a single message are not remembered, so the next read parses them again.
        // A payload with 0 records and 0 messages is stored; one with 12 records and 0 messages is
        // not.
        if (envelope.stat && !(parsed.messages.isEmpty() && recordCount > 0))
            storeReadingParseMemo(inputs.key,
                                  {*envelope.stat, std::nullopt, parsed.messages, parsed.todos,
                                   recordCount, parsed.unrecognized, truncated});
    }

    // The text to salvage or capture from, together with the owner it was read under. The two must
    // change together, since both are passed to the same capture.
    QString captureText = envelope.payload;
    std::optional<QString> captureOwner;
    bool secondFromMemo = false;
    const std::optional<QString>& owner = inputs.claudeOwnerUser;
    // Also reached when the memo served an empty result for the first read.
    if (parsed.messages.isEmpty() && owner) {
        auto ownerRead = whileAlive(
            this, orEmpty(service.readClaudeTranscript(conversationId, owner, claudeTailBytes, true,
                                                       knownStatFor(memo, owner), cancellation)));
        const QString second = co_await std::move(ownerRead);
        // The wrapper turned a cancelled read into empty text, so without this check the cancelled
        // call would go on as if the owner's file were empty.
        cancellation.throwIfCancelled();
        const ReadingFetchEnvelope envelope2 = ReadingFetchEnvelope::parse(second);
        if (memoServes(memo, envelope2, owner)) {
            secondFromMemo = true;
            parsed = {memo->messages, memo->unrecognized, memo->todos};
            // The larger count wins: 5 records from the first read and 80 in the memo give 80. The
            // capture text stays with the first payload.
            recordCount = std::max(memo->recordCount, recordCount);
            truncated = truncated || memo->truncated;
        } else {
            const bool truncated2 = TmuxCommands::outputContainsTruncationMarker(envelope2.payload);
            const qint64 count2 = ReadableMisrenderCapture::countJSONRecords(envelope2.payload);
            auto ownerParsing = whileAlive(this, parseClaudeOffThread(envelope2.payload));
            const ClaudeParse parsed2 = co_await std::move(ownerParsing);
            // The owner's text takes over only with strictly more records. Counts of 0 and 30
            // switch to it; equal counts keep the first text.
            if (recordCount < count2) {
                captureText = envelope2.payload;
                captureOwner = owner;
            }
            recordCount = std::max(count2, recordCount);
            if (!parsed2.messages.isEmpty()) {
                parsed = parsed2;
                if (envelope2.stat)
                    storeReadingParseMemo(inputs.key,
                                          {*envelope2.stat, owner, parsed2.messages, parsed2.todos,
                                           count2, parsed2.unrecognized, truncated2});
            }
            // Truncation in either read marks the outcome, even if the messages came from the
            // other one.
            truncated = truncated || truncated2;
        }
    }

    ReadingTranscriptOutcome outcome;
    // Set once the read has returned, even for an empty payload. The scrollback stage therefore
    // takes its fallback branch and not the loading one.
    outcome.hadTranscript = true;
    outcome.transcriptRecordCount = recordCount;
    outcome.unrecognizedRecordCount = parsed.unrecognized;
    outcome.todos = parsed.todos;
    const std::optional<QString> captureDirectory =
        ReadableMisrenderCapture::defaultCaptureDirectory();
    if (parsed.messages.isEmpty()) {
        // Salvaging is tried only from the record count at which a capture is worthwhile; a
        // shorter transcript goes back without salvaged records.
        if (recordCount >= ReadableMisrenderCapture::minRecordsForCapture) {
            auto salvaging = QtConcurrent::run(&utilityPool(), [captureText] {
                return ClaudeTranscriptParser::salvageRecords(
                    QStringView(captureText), ClaudeTranscriptParser::salvageRecordCap);
            });
            outcome.salvagedRecords = co_await std::move(salvaging);
        }
        // The salvage await is not tied to the model's lifetime, so the pointer is checked before
        // a member function is called.
        if (alive && ReadableMisrenderCapture::wouldCapture(
                         {captureText, 0, 0, QStringLiteral("auto"), captureDirectory})) {
            auto capturing = captureReadingMisrender(
                service, conversationId, captureOwner, captureText, 0, parsed.unrecognized,
                inputs.key.serverId, inputs.key.sessionName, QStringLiteral("auto"), cancellation);
            // The capture is awaited before the outcome goes back, unlike the one for other
            // agents, which is left to a background pool.
            co_await std::move(capturing);
        }
        // Leaving the messages unset is what tells the scrollback stage to build the content from
        // the pane and the salvaged records.
        co_return outcome;
    }
    const qint64 messageCount = parsed.messages.size();
    // The record count is tested first, which also keeps the division from ever seeing zero. A
    // transcript of 40 records is partial with 1 message, or with 10 messages and 5 unrecognized
    // records, but not with 10 messages and 3.
    const bool partial =
        recordCount >= partialMinRecords &&
        (messageCount <= partialMaxMessages ||
         double(parsed.unrecognized) / double(recordCount) > partialUnrecognizedShare);
    // A memo hit is no new parse, so the capture is not considered again for it.
    if (!firstFromMemo && !secondFromMemo && partial && alive &&
        ReadableMisrenderCapture::wouldCapture({captureText, messageCount, parsed.unrecognized,
                                                QStringLiteral("partial"), captureDirectory})) {
        auto capturing = captureReadingMisrender(
            service, conversationId, captureOwner, captureText, messageCount, parsed.unrecognized,
            inputs.key.serverId, inputs.key.sessionName, QStringLiteral("partial"), cancellation);
        co_await std::move(capturing);
    }
    // Moved only here, after the message count and the capture decision have been taken from the
    // parse.
    outcome.messages = std::move(parsed.messages);
    outcome.truncated = truncated;
    co_return outcome;
}

namespace reading_transcript {

// Written in the background; nobody waits for it.
void captureOtherAgentTranscript(const ReadingFetchInputs& inputs,
                                 const std::optional<QString>& owner, ReadingTranscriptKind fetch,
                                 ReadingTranscriptKind used, const QString& payload,
                                 qint64 messageCount, const QString& trigger) {
    const std::optional<QString> directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    // Asked before the command and the request are put together, so an unwanted capture costs no
    // more than this check.
    if (!ReadableMisrenderCapture::wouldCapture({payload, messageCount, 0, trigger, directory}))
        return;
    QString command;
    // Rebuilds the command for the kind of read that produced the payload. Antigravity is chosen
    // if either the fetch or the detected format says so; Qwen shares the Gemini command.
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
    request.context = {AppModel::readingCaptureAppVersion(),
                       inputs.key.serverId.toString(QUuid::WithoutBraces).toUpper(),
                       inputs.key.sessionName, trigger};
    request.fetchCommand = command;
    request.directory = directory;
    // The lambda owns a copy of the request because the coroutine that called this may finish, and
    // its inputs vanish, before the writer runs.
    backgroundWriterPool().start(
        [request] { ReadableMisrenderCapture::captureIfSuspected(request); });
}

} // namespace reading_transcript

// Makes one read chosen by the fetch kind, then serves it from the memo or parses it. Two
// fallbacks may follow: the head of a truncated Gemini file, and an Antigravity transcript found
// by workspace. Only the first read can fail the whole call; the later ones count as empty when
// they fail.
QCoro::Task<ReadingTranscriptOutcome>
AppModel::otherAgentReadingTranscript(ReadingFetchInputs inputs, const TmuxService& service,
                                      CancellationToken cancellation) {
    using namespace reading_transcript;
    const ReadingTranscriptKind parserKind = inputs.kind == AgentKind::codex
                                                 ? ReadingTranscriptKind::codex
                                                 : ReadingTranscriptKind::gemini;
    const ReadingTranscriptKind fetchKind = readingFetchKind(parserKind, inputs.exactPath);
    // The agent's own owner goes before the Claude one. The same choice is used for the reads and
    // for the memo, so a change of owner makes the old memo unusable.
    const std::optional<QString> owner =
        inputs.agentOwnerUser ? inputs.agentOwnerUser : inputs.claudeOwnerUser;
    const std::optional<ReadingParseMemo> memo =
        readingFetches().readingParseMemos.contains(inputs.key)
            ? std::optional(readingFetches().readingParseMemos.value(inputs.key))
            : std::nullopt;
    const std::optional<QString> knownStat = knownStatFor(memo, owner);

    // Only the selected branch of the conditional is evaluated, so a single read is created. The
    // remembered stat goes with it so that an unchanged file can be reported as such.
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
    // How the file was found is noted before its content is looked at, because the workspace
    // fallback at the end depends on it.
    outcome.resolvedByNewestFallback =
        envelope.resolution == ReadingFetchEnvelope::Resolution::newest;
    outcome.resolvedByAmbiguousCwd = envelope.resolvedByAmbiguousCwd();
    bool emptyPayload = false;
    if (memoServes(memo, envelope, owner)) {
        outcome.hadTranscript = true;
        outcome.transcriptRecordCount = memo->recordCount;
        outcome.truncated = memo->truncated;
        if (!memo->messages.isEmpty())
            outcome.messages = memo->messages;
    } else if (isBlank(envelope.payload)) {
        // Nothing came back, so nothing is parsed or captured here; the flag opens the way to the
        // workspace fallback instead.
        emptyPayload = true;
    } else {
        const QString& payload = envelope.payload;
        // Set before parsing: a file that exists but gives no messages must still count as a
        // transcript for the scrollback stage.
        outcome.hadTranscript = true;
        outcome.truncated = TmuxCommands::outputContainsTruncationMarker(payload);
        outcome.transcriptRecordCount = ReadableMisrenderCapture::countJSONRecords(payload);
        // The content may turn out to be another format than the one fetched, so the parser
        // follows detection while the fetch kind stays as it was.
        const ReadingTranscriptKind used = kindUsed(payload, parserKind);
        auto parsing = whileAlive(this, parseOffThread(payload, used));
        const QList<ReadingMessage> messages = co_await std::move(parsing);
        if (!messages.isEmpty()) {
            outcome.messages = messages;
            // Without a stat there is nothing to compare the next read with. Only parses that gave
            // messages are stored, so an empty one is tried again.
            if (envelope.stat)
                storeReadingParseMemo(inputs.key, {*envelope.stat,
                                                   owner,
                                                   messages,
                                                   {},
                                                   outcome.transcriptRecordCount,
                                                   0,
                                                   outcome.truncated});
            // These parsers report no unrecognized records, so the message count alone decides: 2
            // messages from 20 records are captured, 3 are not.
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
            // An empty head may really be a cancelled read, and this tells the two apart before
            // any more work is done.
            cancellation.throwIfCancelled();
            const ReadingFetchEnvelope headEnvelope = ReadingFetchEnvelope::parse(head);
            if (!isBlank(headEnvelope.payload)) {
                auto headParsing = whileAlive(
                    this, parseOffThread(headEnvelope.payload, ReadingTranscriptKind::gemini));
                const QList<ReadingMessage> headMessages = co_await std::move(headParsing);
                if (!headMessages.isEmpty()) {
                    outcome.messages = headMessages;
                    // The messages now come from the head, so the tail's truncation mark is
                    // dropped. The record count is still the one taken from the tail.
                    outcome.truncated = false;
                    // Remembering the head's messages lets a later read that reports the file
                    // unchanged be served without fetching the head again.
                    if (headEnvelope.stat)
                        storeReadingParseMemo(inputs.key, {*headEnvelope.stat,
                                                           owner,
                                                           headMessages,
                                                           {},
                                                           outcome.transcriptRecordCount,
                                                           0,
                                                           false});
                }
            }
            // Asked for even when the head gave messages, since it concerns the tail payload,
            // which gave none.
            captureOtherAgentTranscript(inputs, owner, fetchKind, used, payload, 0,
                                        QStringLiteral("auto"));
        } else {
            captureOtherAgentTranscript(inputs, owner, fetchKind, used, payload, 0,
                                        QStringLiteral("auto"));
        }
    }

    // The newest file is only a guess at the right one, and an empty payload is no answer at all.
    // Both justify looking for a transcript tied to the working directory, provided that no exact
    // path was given.
    const bool newest = outcome.resolvedByNewestFallback || emptyPayload;
    if (newest && (inputs.kind == AgentKind::gemini || inputs.kind == AgentKind::qwen) &&
        fetchKind != ReadingTranscriptKind::antigravity && !inputs.exactPath &&
        !inputs.workingDirectory.isEmpty()) {
        // No remembered stat is passed and the result is not stored, so this file is read and
        // parsed anew each time the fallback is taken.
        auto workspaceRead = whileAlive(
            this, orEmpty(service.readAntigravityTranscriptByWorkspace(
                      inputs.workingDirectory, owner, otherTailBytes, std::nullopt, cancellation)));
        const QString workspace = co_await std::move(workspaceRead);
        cancellation.throwIfCancelled();
        const ReadingFetchEnvelope workspaceEnvelope = ReadingFetchEnvelope::parse(workspace);
        if (!isBlank(workspaceEnvelope.payload)) {
            const QString& payload = workspaceEnvelope.payload;
            // From here the workspace transcript replaces the earlier result as a whole, so its
            // counts and marks are not merged with those of the first read.
            outcome.transcriptRecordCount = ReadableMisrenderCapture::countJSONRecords(payload);
            outcome.truncated = TmuxCommands::outputContainsTruncationMarker(payload);
            auto workspaceParsing = whileAlive(
                this,
                parseOffThread(payload, kindUsed(payload, ReadingTranscriptKind::antigravity)));
            const QList<ReadingMessage> messages = co_await std::move(workspaceParsing);
            // An empty parse becomes an unset value, which also clears messages taken from the
            // newest file and sends the scrollback stage to its fallback.
            outcome.messages =
                messages.isEmpty() ? std::nullopt : std::optional<QList<ReadingMessage>>(messages);
            outcome.hadTranscript = true;
            // The transcript was matched by workspace, so the marks describing how the first file
            // was picked no longer apply.
            outcome.resolvedByNewestFallback = false;
            outcome.resolvedByAmbiguousCwd = false;
        }
    }
    co_return outcome;
}

} // namespace pelicarte
