// The reading view's Report button: the session's transcript tail fetched afresh and kept as a
// local "manual" sample. A report that could not be made says why; false means only that the
// same text was recorded before.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingReportError.h"
#include "PelicarteKit/model/UtilityPool.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/reading/AntigravityTranscriptParser.h"
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/reading/GeminiTranscriptParser.h"
#include "PelicarteCore/reading/ReadableMisrenderCapture.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/WithSSHConnection.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace reading_report {

constexpr qint64 claudeTailBytes = 3'000'000;
constexpr qint64 otherTailBytes = 4'000'000;

struct Fetched {
    QString filtered;
    std::optional<QString> raw;
    QString command;
};

// The payload of a read that supplies the analysed text: a failure fails the report.
QCoro::Task<QString> analysedPayload(QCoro::Task<QString> read,
                                     const CancellationToken& cancellation) {
    QString output;
    std::exception_ptr failure;
    try {
        output = co_await std::move(read);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    cancellation.throwIfCancelled();
    if (failure)
        throw AppModel::readingReportFailure(failure);
    co_return ReadingFetchEnvelope::parse(output).payload;
}

QCoro::Task<Fetched> fetchClaude(ReadingFetchInputs inputs, const TmuxService& service,
                                 CancellationToken cancellation) {
    const QString id = *inputs.conversationId;
    const std::optional<QString>& owner = inputs.claudeOwnerUser;
    Fetched fetched;
    auto loginRead = analysedPayload(service.readClaudeTranscript(id, std::nullopt, claudeTailBytes,
                                                                  true, std::nullopt, cancellation),
                                     cancellation);
    fetched.filtered = co_await std::move(loginRead);
    std::optional<QString> usedOwner;
    if (fetched.filtered.isEmpty() && owner) {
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
        auto unfilteredRead = service.readClaudeTranscript(id, usedOwner, claudeTailBytes, false,
                                                           std::nullopt, cancellation);
        unfiltered = co_await std::move(unfilteredRead);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    cancellation.throwIfCancelled();
    const QString raw = ReadingFetchEnvelope::parse(unfiltered).payload;
    if (!raw.isEmpty())
        fetched.raw = raw;
    fetched.command =
        TmuxCommands::readClaudeTranscriptTail(id, usedOwner, claudeTailBytes, true, std::nullopt);
    co_return fetched;
}

QCoro::Task<Fetched> fetchOther(ReadingFetchInputs inputs, const TmuxService& service,
                                CancellationToken cancellation) {
    const std::optional<QString>& owner = inputs.agentOwnerUser;
    const std::optional<QString>& path = inputs.exactPath;
    const QString& dir = inputs.workingDirectory;
    Fetched fetched;
    if (inputs.kind == AgentKind::codex) {
        auto codexRead =
            analysedPayload(service.readCodexTranscript(dir, owner, path, otherTailBytes,
                                                        std::nullopt, cancellation),
                            cancellation);
        fetched.filtered = co_await std::move(codexRead);
        fetched.command =
            TmuxCommands::readCodexTranscriptTail(dir, owner, path, otherTailBytes, std::nullopt);
    } else if (AppModel::readingFetchKind(ReadingTranscriptKind::gemini, path) ==
               ReadingTranscriptKind::antigravity) {
        auto antigravityRead =
            analysedPayload(service.readAntigravityTranscript(owner, path, otherTailBytes,
                                                              std::nullopt, cancellation),
                            cancellation);
        fetched.filtered = co_await std::move(antigravityRead);
        fetched.command =
            TmuxCommands::readAntigravityTranscriptTail(owner, path, otherTailBytes, std::nullopt);
    } else {
        auto geminiRead =
            analysedPayload(service.readGeminiTranscript(dir, owner, path, otherTailBytes,
                                                         std::nullopt, cancellation),
                            cancellation);
        fetched.filtered = co_await std::move(geminiRead);
        fetched.command =
            TmuxCommands::readGeminiTranscriptTail(dir, owner, path, otherTailBytes, std::nullopt);
    }
    co_return fetched;
}

QCoro::Task<Fetched> fetch(ReadingFetchInputs inputs, const TmuxService& service,
                           CancellationToken cancellation) {
    const bool hasPlace = !inputs.workingDirectory.isEmpty() || inputs.exactPath.has_value();
    switch (inputs.kind) {
    case AgentKind::claude:
        if (!inputs.conversationId.value_or(QString()).isEmpty()) {
            auto claudePlan = fetchClaude(std::move(inputs), service, cancellation);
            co_return co_await std::move(claudePlan);
        }
        break;
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        if (hasPlace) {
            auto otherPlan = fetchOther(std::move(inputs), service, cancellation);
            co_return co_await std::move(otherPlan);
        }
        break;
    case AgentKind::grok:
    case AgentKind::unknown:
        break;
    }
    cancellation.throwIfCancelled();
    co_return Fetched{};
}

qint64 countMessages(const QString& text, AgentKind kind) {
    if (text.isEmpty())
        return 0;
    if (kind == AgentKind::claude)
        return ClaudeTranscriptParser::parseWithDiagnostics(QStringView(text)).messages.size();
    if (const auto detected = ReadingTranscriptParser::detect(text, false))
        return ReadingTranscriptParser::parse(QStringView(text), *detected).size();
    switch (kind) {
    case AgentKind::gemini:
    case AgentKind::qwen:
        return GeminiTranscriptParser::parse(QStringView(text)).size();
    case AgentKind::codex:
        return CodexTranscriptParser::parse(QStringView(text)).size();
    default:
        return 0;
    }
}

} // namespace reading_report

ReadingReportError AppModel::readingReportFailure(const std::exception_ptr& error) {
    return ReadingReportError(diagnosticOf(error).userFacingMessage);
}

QCoro::Task<bool> AppModel::reportReadingMisrender(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   AppModelTaskScope scope) {
    using namespace reading_report;
    const CancellationToken cancellation = scope.cancellation();
    cancellation.throwIfCancelled();
    const Server* found = savedServer(serverId);
    if (!found)
        throw ReadingReportError::serverNotConfigured();
    const Server server = *found;
    const ReadingFetchInputs inputs = readingFetchInputs(server, sessionName, socketName);

    Fetched fetched;
    try {
        auto fetching = whileAlive(
            this, withSSHConnection<Fetched>(
                      [this, server] { return connectTo(server); },
                      [inputs, cancellation](
                          std::shared_ptr<SSHConnection> connection) -> QCoro::Task<Fetched> {
                          const TmuxService service(connection);
                          co_return co_await fetch(inputs, service, cancellation);
                      }));
        fetched = co_await std::move(fetching);
    } catch (const ReadingReportError&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        throw readingReportFailure(std::current_exception());
    }
    cancellation.throwIfCancelled();

    const QPointer<AppModel> alive(this);
    auto counting =
        QtConcurrent::run(&utilityPool(), [text = fetched.filtered, kind = inputs.kind] {
            return countMessages(text, kind);
        });
    const qint64 parsedMessageCount = co_await std::move(counting);
    if (!alive)
        throw CancellationError();
    cancellation.throwIfCancelled();
    ReadableMisrenderCapture::CaptureRequest request;
    request.parsedMessageCount = parsedMessageCount;
    request.jsonl = fetched.filtered;
    request.context = {readingCaptureAppVersion(),
                       serverId.toString(QUuid::WithoutBraces).toUpper(), sessionName,
                       QStringLiteral("manual")};
    request.rawJsonl = fetched.raw;
    request.fetchCommand = fetched.command;
    request.directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    request.now = m_dependencies.clock();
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
    if (!written)
        throw ReadingReportError::writeFailed();
    co_return true;
}

} // namespace pelicarte
