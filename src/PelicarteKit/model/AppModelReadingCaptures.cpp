// Local diagnostic samples of the reading view: an overlay stuck loading, and a Claude Code
// transcript that parsed badly. The files are written off the GUI thread and nobody waits.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/model/UtilityPool.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/reading/ReadableMisrenderCapture.h"
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace pelicarte {

namespace reading_captures {

constexpr qint64 claudeTailBytes = 3'000'000;

QString serverIdText(const QUuid& serverId) {
    return serverId.toString(QUuid::WithoutBraces).toUpper();
}

void writeInBackground(ReadableMisrenderCapture::CaptureRequest request) {
    backgroundWriterPool().start(
        [request = std::move(request)] { ReadableMisrenderCapture::captureIfSuspected(request); });
}

} // namespace reading_captures

QString AppModel::readingCaptureAppVersion(const std::optional<QString>& shortVersion,
                                           const QString& commitSha) {
    if (!shortVersion)
        return BuildInfo::displayLine();
    if (commitSha.isEmpty())
        return *shortVersion;
    return *shortVersion + QStringLiteral(" (") + commitSha + QLatin1Char(')');
}

QString AppModel::readingCaptureAppVersion() {
    const QVariant version =
        BundleInfo::entries().value(QStringLiteral("CFBundleShortVersionString"));
    return readingCaptureAppVersion(
        version.typeId() == QMetaType::QString ? std::optional(version.toString()) : std::nullopt,
        BuildInfo::commitSha());
}

void AppModel::captureReadingStuckLoading(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName,
                                          double secondsSinceOpen) {
    using namespace reading_captures;
    const std::optional<ReadingRemoteSummary> summary =
        readingOverlay().readingRemoteSummaries.contains({serverId, sessionName, socketName})
            ? std::optional(readingOverlay().readingRemoteSummaries.value(
                  {serverId, sessionName, socketName}))
            : std::nullopt;
    const QDateTime now = m_dependencies.clock();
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

QCoro::Task<void> AppModel::captureReadingMisrender(
    const TmuxService& service, QString conversationId, std::optional<QString> ownerUser,
    QString jsonl, qint64 parsedMessageCount, qint64 unrecognizedRecordCount, QUuid serverId,
    QString sessionName, QString trigger, CancellationToken cancellation) {
    using namespace reading_captures;
    const QPointer<AppModel> alive(this);
    QString unfiltered;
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
    if (!raw.isEmpty())
        request.rawJsonl = raw;
    // The analysed text came from a filtered fetch, so that is the command recorded.
    request.fetchCommand = TmuxCommands::readClaudeTranscriptTail(
        conversationId, ownerUser, claudeTailBytes, true, std::nullopt);
    request.directory = ReadableMisrenderCapture::defaultCaptureDirectory();
    request.now = m_dependencies.clock();
    writeInBackground(std::move(request));
}

} // namespace pelicarte
