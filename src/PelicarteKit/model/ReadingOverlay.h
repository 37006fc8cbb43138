#pragma once

#include "PelicarteKit/model/ReadingRemoteSummary.h"
#include "PelicarteKit/model/SessionStateKey.h"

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

// The readable overlay's bookkeeping per session: its summary and when it was opened. Memory
// only; nothing here is saved.
struct ReadingOverlay {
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
};

} // namespace pelicarte
