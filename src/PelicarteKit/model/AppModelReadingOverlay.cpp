#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/ReadingOverlay.h"

namespace pelicarte {

void AppModel::recordReadingOverlayOpened(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    auto& summaries = readingOverlay().readingRemoteSummaries;
    const qint64 ticks = summaries.value(key).renderTick;
    summaries.insert(key, {.contentKind = QStringLiteral("loading"),
                           .renderTick = ticks,
                           .lastTickAt = m_dependencies.clock()});
}

void AppModel::recordReadingOverlayTimedOutTick(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    auto& summaries = readingOverlay().readingRemoteSummaries;
    const auto previous = summaries.constFind(key);
    summaries.insert(
        key, timedOutTickReadingSummary(previous == summaries.cend()
                                            ? std::nullopt
                                            : std::optional<ReadingRemoteSummary>(*previous),
                                        m_dependencies.clock()));
}

ReadingRemoteSummary
AppModel::timedOutTickReadingSummary(const std::optional<ReadingRemoteSummary>& previous,
                                     const QDateTime& now) {
    if (!previous)
        return {.contentKind = QStringLiteral("loading"), .renderTick = 1, .lastTickAt = now};
    ReadingRemoteSummary next = *previous;
    next.renderTick += 1;
    next.lastTickAt = now;
    return next;
}

void AppModel::recordReadingOverlayRefresh(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName,
                                           const ReadingOverlayRefresh& refresh) {
    const SessionStateKey key{serverId, sessionName, socketName};
    auto& summaries = readingOverlay().readingRemoteSummaries;
    const qint64 ticks = summaries.value(key).renderTick;
    summaries.insert(key, {.contentKind = refresh.contentKind,
                           .messageCount = refresh.messageCount,
                           .transcriptRecords = refresh.transcriptRecords,
                           .staleGood = refresh.staleGood,
                           .renderTick = ticks + 1,
                           .hasRendered = true,
                           .lastTickAt = m_dependencies.clock()});
}

std::optional<ReadingRemoteSummary> AppModel::remoteControlReadingSummary() const {
    const ReadingOverlay& overlay = readingOverlay();
    if (!overlay.activeTerminalServerId || !overlay.activeTerminalSessionName)
        return std::nullopt;
    const auto summary = overlay.readingRemoteSummaries.constFind(
        {*overlay.activeTerminalServerId, *overlay.activeTerminalSessionName,
         overlay.activeTerminalSocketName});
    if (summary == overlay.readingRemoteSummaries.cend())
        return std::nullopt;
    return *summary;
}

std::optional<QDateTime>
AppModel::readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) const {
    const auto& opened = readingOverlay().readableOpenedAt;
    const auto at = opened.constFind({serverId, sessionName, socketName});
    if (at == opened.cend())
        return std::nullopt;
    return *at;
}

} // namespace pelicarte
