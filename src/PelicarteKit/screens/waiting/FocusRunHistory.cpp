/*
 * Works out which session of a queue to show and which earlier one can be returned to. The queue
 * is handed in on each call and only ids are remembered, so a session that has left the queue is
 * passed over rather than cleared from the history. Stepping back merely sets the forced id; the
 * caller then asks for the current session again.
 */
#include "PelicarteKit/screens/waiting/FocusRunHistory.h"

namespace pelicarte {

namespace {

qsizetype focusQueueIndex(const QList<SessionRef>& queue, const QString& id) {
    for (qsizetype i = 0; i < queue.size(); ++i)
        if (queue[i].id() == id)
            return i;
    return -1;
}

} // namespace

std::optional<SessionRef> FocusRunHistory::current(const QList<SessionRef>& queue) const {
    if (forcedId)
        if (const qsizetype forced = focusQueueIndex(queue, *forcedId); forced >= 0)
            return queue[forced];
    if (queue.isEmpty())
        return std::nullopt;
    return queue.first();
}

std::optional<QString> FocusRunHistory::positionText(const QList<SessionRef>& queue) const {
    const auto shown = current(queue);
    if (!shown)
        return std::nullopt;
    const qsizetype index = focusQueueIndex(queue, shown->id());
    if (index < 0)
        return std::nullopt;
    return QStringLiteral("%1 of %2").arg(index + 1).arg(queue.size());
}

// With A shown, a history of A, B, C and a queue of A, C, this skips A as the one on screen and B
// as no longer queued, and returns C.
std::optional<QString> FocusRunHistory::previousStillQueued(const QList<SessionRef>& queue) const {
    const auto shown = current(queue);
    if (!shown)
        return std::nullopt;
    const QString shownId = shown->id();
    for (const QString& id : recentlyShown)
        if (id != shownId && focusQueueIndex(queue, id) >= 0)
            return id;
    return std::nullopt;
}

bool FocusRunHistory::canGoBack(const QList<SessionRef>& queue) const {
    return previousStillQueued(queue).has_value();
}

void FocusRunHistory::stepBack(const QList<SessionRef>& queue) {
    if (const auto previous = previousStillQueued(queue))
        forcedId = previous;
}

void FocusRunHistory::noteAppeared(const std::optional<SessionRef>& shown) {
    if (shown && !recentlyShown.contains(shown->id()))
        recentlyShown.prepend(shown->id());
}

void FocusRunHistory::noteShownChanged(const std::optional<SessionRef>& shown) {
    if (!shown)
        return;
    const QString id = shown->id();
    if (id.isEmpty())
        return;
    // Removing before prepending keeps the id in the list once: B shown after C, B, A gives B, C,
    // A.
    recentlyShown.removeAll(id);
    recentlyShown.prepend(id);
    if (recentlyShown.size() > limit)
        recentlyShown.removeLast();
}

} // namespace pelicarte
