/*
 * Keeps one summary per session, replaced whole each time under a key of server, session name and
 * socket. Opening, a timed-out tick and a completed refresh each read the earlier entry first,
 * because the tick count has to survive the replacement. The two lookups hand back copies, or
 * nothing for a session without an entry. The opened date sits in a separate map that the
 * recorders here leave alone.
 */
#include "PelicarteKit/reading/ReadingOverlay.h"

namespace pelicarte {

ReadingOverlay::ReadingOverlay(Sources sources) : m_sources(std::move(sources)) {}

void ReadingOverlay::recordReadingOverlayOpened(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    // A missing key yields a default summary, so a first opening starts from 0. A session at tick
    // 7 reopens at 7, and its next tick makes 8.
    const qint64 ticks = readingRemoteSummaries.value(key).renderTick;
    // Fields not named here fall back to their defaults, so reopening drops the earlier counts,
    // the stale marker and hasRendered.
    readingRemoteSummaries.insert(key, {.contentKind = QStringLiteral("loading"),
                                        .renderTick = ticks,
                                        .lastTickAt = m_sources.clock()});
}

void ReadingOverlay::recordReadingOverlayTimedOutTick(const QUuid& serverId,
                                                      const QString& sessionName,
                                                      const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    const auto previous = readingRemoteSummaries.constFind(key);
    // The earlier summary is copied out before insert runs, since inserting may invalidate the
    // iterator.
    readingRemoteSummaries.insert(
        key, timedOutTickReadingSummary(previous == readingRemoteSummaries.cend()
                                            ? std::nullopt
                                            : std::optional<ReadingRemoteSummary>(*previous),
                                        m_sources.clock()));
}

ReadingRemoteSummary
ReadingOverlay::timedOutTickReadingSummary(const std::optional<ReadingRemoteSummary>& previous,
                                           const QDateTime& now) {
    // With no earlier summary the timed-out tick counts itself, hence 1 and not 0.
    if (!previous)
        return {.contentKind = QStringLiteral("loading"), .renderTick = 1, .lastTickAt = now};
    // A timeout moves only the tick and its time: content kind, counts and hasRendered still
    // describe the last completed refresh.
    ReadingRemoteSummary next = *previous;
    next.renderTick += 1;
    next.lastTickAt = now;
    return next;
}

void ReadingOverlay::recordReadingOverlayRefresh(const QUuid& serverId, const QString& sessionName,
                                                 const std::optional<QString>& socketName,
                                                 const ReadingOverlayRefresh& refresh) {
    const SessionStateKey key{serverId, sessionName, socketName};
    const qint64 ticks = readingRemoteSummaries.value(key).renderTick;
    readingRemoteSummaries.insert(key, {.contentKind = refresh.contentKind,
                                        .messageCount = refresh.messageCount,
                                        .transcriptRecords = refresh.transcriptRecords,
                                        .staleGood = refresh.staleGood,
                                        .renderTick = ticks + 1,
                                        .hasRendered = true,
                                        .lastTickAt = m_sources.clock()});
}

std::optional<ReadingRemoteSummary>
ReadingOverlay::readingSummary(const SessionStateKey& key) const {
    // Looked up with constFind because value() would make an unknown session look like one with an
    // empty summary.
    const auto summary = readingRemoteSummaries.constFind(key);
    if (summary == readingRemoteSummaries.cend())
        return std::nullopt;
    return *summary;
}

std::optional<QDateTime>
ReadingOverlay::readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const {
    const auto at = readableOpenedAt.constFind({serverId, sessionName, socketName});
    if (at == readableOpenedAt.cend())
        return std::nullopt;
    return *at;
}

} // namespace pelicarte
