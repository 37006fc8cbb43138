#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelicarte {

// The focus run's view memory: the sessions shown in this run, most recent first, and the one
// the user stepped back to. Sessions are named by SessionRef::id().
struct FocusRunHistory {
    static constexpr qsizetype limit = 50;

    QStringList recentlyShown;
    std::optional<QString> forcedId;

    // The forced session while the queue holds it, else the head; none for an empty queue.
    std::optional<SessionRef> current(const QList<SessionRef>& queue) const;
    // "2 of 5"; none without a current session in the queue.
    std::optional<QString> positionText(const QList<SessionRef>& queue) const;
    bool canGoBack(const QList<SessionRef>& queue) const;
    void stepBack(const QList<SessionRef>& queue);

    // The first session shown goes in front unless it is there already.
    void noteAppeared(const std::optional<SessionRef>& shown);
    // A later session moves to the front, once, and the oldest beyond the limit goes.
    void noteShownChanged(const std::optional<SessionRef>& shown);

private:
    std::optional<QString> previousStillQueued(const QList<SessionRef>& queue) const;
};

} // namespace pelicarte
