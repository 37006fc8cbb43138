#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Clock.h"
#include "PelicarteKit/readingstate/ReadingRemoteSummary.h"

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
        const Clock& clock;
    };

    explicit ReadingOverlay(Sources sources);

    QHash<SessionStateKey, ReadingRemoteSummary> readingRemoteSummaries;
    QHash<SessionStateKey, QDateTime> readableOpenedAt;
    // Keyed by the session identity string.
    QHash<QString, UnsentReply> unsentReplies;

    // The terminal whose input is registered as active; kept by the active-terminal registry.
    std::optional<QUuid> activeTerminalServerId;
    std::optional<QString> activeTerminalSessionName;
    std::optional<QString> activeTerminalSocketName;
    // Types bytes into the active terminal as if the user typed them.
    std::function<void(const QByteArray&)> activeTerminalInput;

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
    // The summary of the active terminal's session; none without an active terminal.
    std::optional<ReadingRemoteSummary> remoteControlReadingSummary() const;
    std::optional<QDateTime> readableOpenedDate(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) const;

private:
    static ReadingRemoteSummary
    timedOutTickReadingSummary(const std::optional<ReadingRemoteSummary>& previous,
                               const QDateTime& now);

    const Sources m_sources;
};

} // namespace pelicarte
