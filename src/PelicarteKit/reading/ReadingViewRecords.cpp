/*
 * Keeps per-session records in three in-memory hashes: overlay summaries, opening times and unsent
 * replies. The first two are keyed by server, session name and socket, the last by an identity
 * string. Opening, refresh and timed-out ticks each replace the session's summary entry but carry
 * its tick count forward, so the count runs on across reopenings. Opening times are kept
 * independently: recording an overlay as opened does not touch them.
 */
#include "PelicarteKit/reading/ReadingViewRecords.h"

namespace pelicarte {

// Sources holds a reference to the clock, so the clock must outlive this object.
ReadingViewRecords::ReadingViewRecords(Sources sources) : m_sources(std::move(sources)) {}

void ReadingViewRecords::recordReadingOverlayOpened(const QUuid& serverId,
                                                    const QString& sessionName,
                                                    const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    // value() gives a default summary for an unknown key, so a first opening needs no separate
    // case. It must be read before the insert, which replaces the whole entry.
    const qint64 ticks = m_summaries.value(key).renderTick;
    m_summaries.insert(key, {.contentKind = QStringLiteral("loading"),
                             .renderTick = ticks,
                             .lastTickAt = m_sources.clock.now()});
}

void ReadingViewRecords::recordReadingOverlayTimedOutTick(
    const QUuid& serverId, const QString& sessionName, const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    const auto previous = m_summaries.constFind(key);
    // The previous summary is copied into an optional before insert runs, so the iterator is not
    // used after the hash changes.
    m_summaries.insert(
        key, timedOutTickReadingSummary(previous == m_summaries.cend()
                                            ? std::nullopt
                                            : std::optional<ReadingRemoteSummary>(*previous),
                                        m_sources.clock.now()));
}

// Keeps what the last refresh showed and advances only the tick and its time: a summary with 12
// messages at tick 4 becomes 12 messages at tick 5. Without a previous one it starts at "loading"
// with tick 1.
ReadingRemoteSummary
ReadingViewRecords::timedOutTickReadingSummary(const std::optional<ReadingRemoteSummary>& previous,
                                               const QDateTime& now) {
    if (!previous)
        return {.contentKind = QStringLiteral("loading"), .renderTick = 1, .lastTickAt = now};
    ReadingRemoteSummary next = *previous;
    next.renderTick += 1;
    next.lastTickAt = now;
    return next;
}

void ReadingViewRecords::recordReadingOverlayRefresh(const QUuid& serverId,
                                                     const QString& sessionName,
                                                     const std::optional<QString>& socketName,
                                                     const ReadingOverlayRefresh& refresh) {
    const SessionStateKey key{serverId, sessionName, socketName};
    const qint64 ticks = m_summaries.value(key).renderTick;
    // Unlike an opening, a refresh counts as a tick, so 4 becomes 5, and it marks the summary as
    // rendered. A later opening clears that mark, as it builds its entry without it.
    m_summaries.insert(key, {.contentKind = refresh.contentKind,
                             .messageCount = refresh.messageCount,
                             .transcriptRecords = refresh.transcriptRecords,
                             .staleGood = refresh.staleGood,
                             .renderTick = ticks + 1,
                             .hasRendered = true,
                             .lastTickAt = m_sources.clock.now()});
}

std::optional<ReadingRemoteSummary>
ReadingViewRecords::readingSummary(const SessionStateKey& key) const {
    const auto summary = m_summaries.constFind(key);
    if (summary == m_summaries.cend())
        return std::nullopt;
    return *summary;
}

std::optional<QDateTime>
ReadingViewRecords::readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const {
    const auto at = m_openedAt.constFind({serverId, sessionName, socketName});
    if (at == m_openedAt.cend())
        return std::nullopt;
    return *at;
}

// Overwrites an earlier time, whereas readableOpenedSince keeps the one already there.
void ReadingViewRecords::noteReadableOpened(const SessionStateKey& key, const QDateTime& at) {
    m_openedAt.insert(key, at);
}

void ReadingViewRecords::forgetReadableOpened(const SessionStateKey& key) {
    m_openedAt.remove(key);
}

// Finds or inserts: asked first at 10:00 and again at 10:05, it answers 10:00 both times. After
// forgetReadableOpened the next call starts again from its own now.
QDateTime ReadingViewRecords::readableOpenedSince(const SessionStateKey& key,
                                                  const QDateTime& now) {
    auto at = m_openedAt.find(key);
    if (at == m_openedAt.end())
        at = m_openedAt.insert(key, now);
    return *at;
}

void ReadingViewRecords::keepUnsentReply(const QString& identity, UnsentReply reply) {
    m_unsentReplies.insert(identity, std::move(reply));
}

bool ReadingViewRecords::hasUnsentReply(const QString& identity) const {
    return m_unsentReplies.contains(identity);
}

std::optional<UnsentReply> ReadingViewRecords::takeUnsentReply(const QString& identity) {
    const auto found = m_unsentReplies.constFind(identity);
    if (found == m_unsentReplies.cend())
        return std::nullopt;
    // Copied out before the erase, which destroys the stored reply. A second take for the same
    // identity finds nothing.
    UnsentReply reply = *found;
    m_unsentReplies.erase(found);
    return reply;
}

} // namespace pelicarte
