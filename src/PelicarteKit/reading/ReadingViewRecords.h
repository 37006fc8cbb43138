#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/reading/ReadingRemoteSummary.h"
#include "PelicarteKit/reading/ReadingViewRecordsAsking.h"
#include "PelicarteKit/reading/ReadingViewRecordsReading.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

// What the readable view records of each session: its summary, kept for diagnostics and the
// remote-control state reply, when it was opened, and a reply it could not send. Memory only;
// nothing here is saved.
class ReadingViewRecords final : public ReadingViewRecordsReading, public ReadingViewRecordsAsking {
public:
    struct Sources {
        const Clock& clock;
    };

    explicit ReadingViewRecords(Sources sources);

    // Opening starts the summary again at "loading", keeping its tick count.
    void recordReadingOverlayOpened(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName);
    void recordReadingOverlayTimedOutTick(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) override;
    void recordReadingOverlayRefresh(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName,
                                     const ReadingOverlayRefresh& refresh) override;
    // The session's summary, none before its first overlay; the socket is compared exactly.
    std::optional<ReadingRemoteSummary> readingSummary(const SessionStateKey& key) const override;
    std::optional<QDateTime>
    readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) const override;
    void noteReadableOpened(const SessionStateKey& key, const QDateTime& at);
    void forgetReadableOpened(const SessionStateKey& key);
    // When the session's readable view opened; now, and recorded so, when it never did.
    QDateTime readableOpenedSince(const SessionStateKey& key, const QDateTime& now);

    // A reply kept for the next overlay of the session identity; it replaces an earlier one.
    void keepUnsentReply(const QString& identity, UnsentReply reply) override;
    bool hasUnsentReply(const QString& identity) const;
    // The kept reply, which is forgotten.
    std::optional<UnsentReply> takeUnsentReply(const QString& identity) override;

private:
    static ReadingRemoteSummary
    timedOutTickReadingSummary(const std::optional<ReadingRemoteSummary>& previous,
                               const QDateTime& now);

    const Sources m_sources;
    QHash<SessionStateKey, ReadingRemoteSummary> m_summaries;
    QHash<SessionStateKey, QDateTime> m_openedAt;
    // Keyed by the session identity string.
    QHash<QString, UnsentReply> m_unsentReplies;
};

} // namespace pelicarte
