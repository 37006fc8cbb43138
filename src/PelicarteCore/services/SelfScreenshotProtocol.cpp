#include "PelicarteCore/services/SelfScreenshotProtocol.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/services/LocalControlSecret.h"
#include "PelicarteCore/services/SelfScreenshotConfig.h"

namespace pelicarte::SelfScreenshotProtocol {

QString requestFileName(const QString& id) {
    return FileChannel::fileName(requestPrefix, id);
}

QString resultFileName(const QString& id) {
    return FileChannel::fileName(resultPrefix, id);
}

bool isRequestFileName(const QString& name) {
    return FileChannel::isFileName(requestPrefix, name);
}

SelfShotDecision decide(const SelfShotRequest& request, const QString& expectedSecret,
                        bool enabled) {
    if (!enabled)
        return SelfShotDecision::reject(QStringLiteral("self-screenshot feature is turned off"));
    if (!LocalControlSecret::matches(request.secret, expectedSecret))
        return SelfShotDecision::reject(QStringLiteral("wrong secret"));
    if (request.listWindows)
        return SelfShotDecision::accept();
    if (!request.outputPath.startsWith(u'/'))
        return SelfShotDecision::reject(QStringLiteral("output path must be absolute"));
    if (!request.outputPath.toLower().endsWith(QStringLiteral(".png")))
        return SelfShotDecision::reject(QStringLiteral("output path must end in .png"));
    return SelfShotDecision::accept();
}

WindowChoice chooseWindow(const SelfShotRequest& request, const QStringList& eligibleTitles) {
    if (request.listWindows)
        return {WindowChoice::List{}};
    if (!request.hasWindowSelector())
        return {WindowChoice::FocusedFallback{}};
    if (const auto position =
            selectWindowIndex(eligibleTitles, request.windowTitle, request.windowIndex))
        return {WindowChoice::Index{*position}};
    return {WindowChoice::NoMatch{eligibleTitles}};
}

std::optional<qint64> selectWindowIndex(const QStringList& titles,
                                        const std::optional<QString>& title,
                                        const std::optional<qint64>& index) {
    if (title && !title->isEmpty()) {
        const QString wanted = title->toLower();
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (titles[i].toLower().contains(wanted))
                return i;
        return std::nullopt;
    }
    if (index && *index >= 0 && *index < titles.size())
        return index;
    return std::nullopt;
}

QString displayTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("(untitled)") : title;
}

QString noMatchMessage(const SelfShotRequest& request, const QStringList& available) {
    const QString selector =
        request.windowTitle && !request.windowTitle->isEmpty()
            ? QStringLiteral("title containing \u201C") + *request.windowTitle +
                  QStringLiteral("\u201D")
            : QStringLiteral("index ") + QString::number(request.windowIndex.value_or(0));
    QStringList entries;
    for (qsizetype i = 0; i < available.size(); ++i)
        entries << QStringLiteral("[%1] ").arg(i) + displayTitle(available[i]);
    return QStringLiteral("no window matched ") + selector + QStringLiteral(". Available: ") +
           (entries.isEmpty() ? QStringLiteral("(none)") : entries.join(QStringLiteral(", ")));
}

SelfShotRequest decodeRequest(const QByteArray& bytes) {
    return FileChannel::decode<SelfShotRequest>(bytes);
}

SelfShotResult decodeResult(const QByteArray& bytes) {
    return FileChannel::decode<SelfShotResult>(bytes);
}

QString defaultSecret() {
    return RemoteControlProtocol::defaultSecret();
}

QString expectedSecret() {
    return SelfScreenshotConfig::secret(QProcessEnvironment::systemEnvironment());
}

FileExchangeFolder folder() {
    return FileExchangeFolder(AppPaths::selfScreenshotDir());
}

void serve(const FileExchangeFolder& folder, const QString& expectedSecret, bool enabled,
           const std::function<SelfShotResult(const SelfShotRequest&)>& carryOut) {
    FileChannel::serve<SelfShotRequest, SelfShotResult>(
        folder, isRequestFileName, resultFileName,
        [&](const SelfShotRequest& request) {
            return decide(request, expectedSecret, enabled).rejection;
        },
        carryOut);
}

std::optional<SelfShotResult> send(const FileExchangeFolder& folder, const SelfShotRequest& request,
                                   std::chrono::milliseconds timeLimit,
                                   std::chrono::milliseconds pollInterval) {
    return FileChannel::send<SelfShotResult>(folder, request, requestFileName(request.id),
                                             resultFileName(request.id), timeLimit, pollInterval);
}

} // namespace pelicarte::SelfScreenshotProtocol
