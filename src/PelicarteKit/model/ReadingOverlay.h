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

// The readable overlay's bookkeeping per session: its summary and when it was opened. Memory
// only; nothing here is saved.
struct ReadingOverlay {
    QHash<SessionStateKey, ReadingRemoteSummary> readingRemoteSummaries;
    QHash<SessionStateKey, QDateTime> readableOpenedAt;

    // The terminal whose input is registered as active; kept by the active-terminal registry.
    std::optional<QUuid> activeTerminalServerId;
    std::optional<QString> activeTerminalSessionName;
    std::optional<QString> activeTerminalSocketName;
    // Types bytes into the active terminal as if the user typed them.
    std::function<void(const QByteArray&)> activeTerminalInput;
};

} // namespace pelicarte
