#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/reading/ReadingRemoteSummary.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

// A reply whose delivery failed after its pane had moved to another session, waiting for the
// next overlay of its session.
struct UnsentReply {
    QString text;
    std::optional<QString> error;
};

// The readable overlay's bookkeeping per session: its summary, kept for diagnostics and the
// remote-control state reply, and when it was opened. Memory only; nothing here is saved.
class ReadingOverlay {
public:
    struct Sources {
        std::function<QDateTime()> clock;
    };

    explicit ReadingOverlay(Sources sources);

    QHash<SessionStateKey, ReadingRemoteSummary> readingRemoteSummaries;
    QHash<SessionStateKey, QDateTime> readableOpenedAt;
    // Keyed by the session identity string.
    QHash<QString, UnsentReply> unsentReplies;

    // Opening starts the summary again at "loading", keeping its tick count.
    void recordReadingOverlayOpened(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName);
    void recordReadingOverlayTimedOutTick(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName);
    struct ReadingOverlayRefresh {
        QString contentKind;
        qint64 messageCount = 0;
        qint64 transcriptRecords = 0;
        bool staleGood = false;
    };
    void recordReadingOverlayRefresh(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName,
                                     const ReadingOverlayRefresh& refresh);
    // The session's summary, none before its first overlay; the socket is compared exactly.
    std::optional<ReadingRemoteSummary> readingSummary(const SessionStateKey& key) const;
    std::optional<QDateTime> readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) const;

private:
    static ReadingRemoteSummary
    timedOutTickReadingSummary(const std::optional<ReadingRemoteSummary>& previous,
                               const QDateTime& now);

    const Sources m_sources;
};

} // namespace pelicarte
