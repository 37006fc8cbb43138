/*
 * Reads the tail of a session's transcript through TmuxService and returns its text together with
 * a command for reading that tail. The reader named by the inputs selects the plan in fetch:
 * fetchClaude makes up to three reads, one after another, while fetchOther makes a single read. In
 * both plans the analysed text passes through analysedPayload, which unwraps the envelope and
 * settles whether a cancellation or an error is reported. countMessages stands apart from the
 * fetching and works only on the text and agent kind it is given.
 */
#include "PelicarteKit/reading/ReadingReportFetch.h"
#include "PelicarteKit/reading/ReadingFetches.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/reading/GeminiTranscriptParser.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace reading_report_fetch {

using Fetched = ReadingReportFetch::Fetched;
constexpr qint64 claudeTailBytes = ReadingReportFetch::claudeTailBytes;
constexpr qint64 otherTailBytes = ReadingReportFetch::otherTailBytes;

// The payload of a read that supplies the analysed text; a failure, unless the call was cancelled
// meanwhile, is passed on.
QCoro::Task<QString> analysedPayload(QCoro::Task<QString> read,
                                     const CancellationToken& cancellation) {
    QString output;
    // Held back instead of rethrown at once, so that the token is checked first: a read that broke
    // with an ordinary error after the call was cancelled ends as a cancellation, not as that
    // error.
    std::exception_ptr failure;
    try {
        output = co_await std::move(read);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Also reached after a successful read, so text that arrives once the call is cancelled is
    // dropped.
    cancellation.throwIfCancelled();
    if (failure)
        std::rethrow_exception(failure);
    co_return ReadingFetchEnvelope::parse(output).payload;
}

// Reads without an owner first and with claudeOwnerUser only if that gave no text, then adds the
// unfiltered tail from whichever of the two supplied the text. Requires conversationId to be set,
// as it is dereferenced without a check.
QCoro::Task<Fetched> fetchClaude(ReadingFetchInputs inputs, const TmuxService& service,
                                 CancellationToken cancellation) {
    const QString id = *inputs.conversationId;
    // A reference into inputs, which is taken by value and so lives in the coroutine frame across
    // every co_await below.
    const std::optional<QString>& owner = inputs.claudeOwnerUser;
    Fetched fetched;
    auto loginRead = analysedPayload(service.readClaudeTranscript(id, std::nullopt, claudeTailBytes,
                                                                  true, std::nullopt, cancellation),
                                     cancellation);
    fetched.filtered = co_await std::move(loginRead);
    std::optional<QString> usedOwner;
    // Only an empty result leads to the second read. An error in the first one has already left
    // the function through analysedPayload.
    if (fetched.filtered.isEmpty() && owner) {
        // usedOwner is set only if this read yields text. If both reads come back empty it stays
        // unset, and the unfiltered read and the command below go without an owner.
        auto ownerRead =
            analysedPayload(service.readClaudeTranscript(id, owner, claudeTailBytes, true,
                                                         std::nullopt, cancellation),
                            cancellation);
        fetched.filtered = co_await std::move(ownerRead);
        if (!fetched.filtered.isEmpty())
            usedOwner = owner;
    }
    // The unfiltered tail only adds to the sample: its failure leaves it out.
    QString unfiltered;
    try {
        // The same id, owner and byte limit as the successful filtered read, with the flag false
        // instead of true, so both samples come from the same place.
        auto unfilteredRead = service.readClaudeTranscript(id, usedOwner, claudeTailBytes, false,
                                                           std::nullopt, cancellation);
        unfiltered = co_await std::move(unfilteredRead);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    // The handler above swallows ordinary errors, including those raised after a cancellation, so
    // the token has to be asked again here.
    cancellation.throwIfCancelled();
    const QString raw = ReadingFetchEnvelope::parse(unfiltered).payload;
    if (!raw.isEmpty())
        fetched.raw = raw;
    // Built from usedOwner, not from inputs, so that the command matches the read that filled
    // filtered.
    fetched.command =
        TmuxCommands::readClaudeTranscriptTail(id, usedOwner, claudeTailBytes, true, std::nullopt);
    co_return fetched;
}

// The analysed text of a read, with the command that reads it.
QCoro::Task<Fetched> fetchAnalysed(QCoro::Task<QString> read, QString command,
                                   CancellationToken cancellation) {
    Fetched fetched;
    auto reading = analysedPayload(std::move(read), cancellation);
    fetched.filtered = co_await std::move(reading);
    fetched.command = std::move(command);
    co_return fetched;
}

// Chooses one read by agent kind and path. A kind that is neither codex nor antigravity falls to
// the Gemini read.
QCoro::Task<Fetched> fetchOther(ReadingFetchInputs inputs, const TmuxService& service,
                                CancellationToken cancellation) {
    const std::optional<QString>& owner = inputs.agentOwnerUser;
    const std::optional<QString>& path = inputs.exactPath;
    const QString& dir = inputs.workingDirectory;
    // The path alone decides between gemini and antigravity here. The result has no effect for
    // codex, which is tested first below.
    const bool antigravity =
        ReadingFetches::readingFetchKind(ReadingTranscriptKind::gemini, path) ==
        ReadingTranscriptKind::antigravity;
    // Only the chosen branch of the conditional is evaluated, so a single read is created. Each
    // branch gives the read and its command the same arguments; keep the two in step when changing
    // either.
    auto fetching =
        inputs.kind == AgentKind::codex
            ? fetchAnalysed(service.readCodexTranscript(dir, owner, path, otherTailBytes,
                                                        std::nullopt, cancellation),
                            TmuxCommands::readCodexTranscriptTail(dir, owner, path, otherTailBytes,
                                                                  std::nullopt),
                            cancellation)
        : antigravity
            ? fetchAnalysed(service.readAntigravityTranscript(owner, path, otherTailBytes,
                                                              std::nullopt, cancellation),
                            TmuxCommands::readAntigravityTranscriptTail(owner, path, otherTailBytes,
                                                                        std::nullopt),
                            cancellation)
            : fetchAnalysed(service.readGeminiTranscript(dir, owner, path, otherTailBytes,
                                                         std::nullopt, cancellation),
                            TmuxCommands::readGeminiTranscriptTail(dir, owner, path, otherTailBytes,
                                                                   std::nullopt),
                            cancellation);
    co_return co_await std::move(fetching);
}

} // namespace reading_report_fetch

QCoro::Task<ReadingReportFetch::Fetched> ReadingReportFetch::fetch(ReadingFetchInputs inputs,
                                                                   const TmuxService& service,
                                                                   CancellationToken cancellation) {
    using namespace reading_report_fetch;
    switch (inputs.reader()) {
    case ReadingFetchInputs::Reader::claude: {
        auto claudePlan = fetchClaude(std::move(inputs), service, cancellation);
        co_return co_await std::move(claudePlan);
    }
    case ReadingFetchInputs::Reader::otherAgent: {
        auto otherPlan = fetchOther(std::move(inputs), service, cancellation);
        co_return co_await std::move(otherPlan);
    }
    case ReadingFetchInputs::Reader::none:
        break;
    }
    // With no reader there is no read to notice a cancellation, so it is checked here before the
    // empty result is returned.
    cancellation.throwIfCancelled();
    co_return Fetched{};
}

qint64 ReadingReportFetch::countMessages(const QString& text, AgentKind kind) {
    if (text.isEmpty())
        return 0;
    // Claude text goes straight to its own parser, without format detection.
    if (kind == AgentKind::claude)
        return ClaudeTranscriptParser::parseWithDiagnostics(QStringView(text)).messages.size();
    // For other agents the format found in the text wins over the agent kind, which serves only as
    // the fallback when nothing is detected.
    if (const auto detected = ReadingTranscriptParser::detect(text, false))
        return ReadingTranscriptParser::parse(QStringView(text), *detected).size();
    switch (kind) {
    case AgentKind::gemini:
    case AgentKind::qwen:
        return GeminiTranscriptParser::parse(QStringView(text)).size();
    case AgentKind::codex:
        return CodexTranscriptParser::parse(QStringView(text)).size();
    // A kind without a fallback parser counts as 0, the same answer as for empty text.
    default:
        return 0;
    }
}

} // namespace pelicarte
