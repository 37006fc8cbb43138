#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A reply whose delivery failed after its pane had moved to another session, waiting for the
// next overlay of its session.
struct UnsentReply {
    QString text;
    std::optional<QString> error;
};

// What a readable overlay records of its session: its refreshes, for the summary, and a reply it
// could not send.
class ReadingViewRecordsAsking {
public:
    struct ReadingOverlayRefresh {
        QString contentKind;
        qint64 messageCount = 0;
        qint64 transcriptRecords = 0;
        bool staleGood = false;
    };

    virtual void recordReadingOverlayTimedOutTick(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) = 0;
    virtual void recordReadingOverlayRefresh(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName,
                                             const ReadingOverlayRefresh& refresh) = 0;
    // A reply kept for the next overlay of the session identity; it replaces an earlier one.
    virtual void keepUnsentReply(const QString& identity, UnsentReply reply) = 0;
    // The kept reply, which is forgotten.
    virtual std::optional<UnsentReply> takeUnsentReply(const QString& identity) = 0;

protected:
    ~ReadingViewRecordsAsking() = default;
};

} // namespace pelicarte
