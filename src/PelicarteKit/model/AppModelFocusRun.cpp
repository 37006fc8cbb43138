// The focus run: the sessions that need the user, one at a time, with skip, snooze and hide.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/FocusRun.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"

#include "PelicarteCore/presentation/FocusRotation.h"

namespace pelicarte {

namespace appmodelfocusrun {

QSet<QString> idsOf(const QList<SessionRef>& refs) {
    QSet<QString> ids;
    for (const SessionRef& ref : refs)
        ids.insert(ref.id());
    return ids;
}

template <typename Value> void keepOnly(QHash<QString, Value>& marks, const QSet<QString>& ids) {
    marks.removeIf([&](const auto& entry) { return !ids.contains(entry.key()); });
}

} // namespace appmodelfocusrun

QList<SessionRef> AppModel::focusEligibleSessions() {
    const QList<SessionRef> needing = orderedNeedingYou(
        attentionNeededSessions(), rateLimitedSessions(), waitingForYouSessions());
    const QSet<QString> ids = appmodelfocusrun::idsOf(needing);
    FocusRun& run = focusRun();
    appmodelfocusrun::keepOnly(run.snoozedUntil, ids);
    appmodelfocusrun::keepOnly(run.hiddenAtFingerprint, ids);
    appmodelfocusrun::keepOnly(run.skipSequence, ids);
    appmodelfocusrun::keepOnly(run.skipFingerprint, ids);

    FocusRotation::Inputs inputs{
        {}, run.snoozedUntil,      run.hiddenAtFingerprint, run.skipSequence, run.skipFingerprint,
        {}, m_dependencies.clock()};
    QHash<QString, SessionRef> byId;
    for (const SessionRef& ref : needing) {
        const QString id = ref.id();
        if (byId.contains(id))
            continue;
        byId.insert(id, ref);
        inputs.orderedKeys.append(id);
        // Only marked sessions are compared by content; the rest need no hash.
        if (run.hiddenAtFingerprint.contains(id) || run.skipFingerprint.contains(id))
            inputs.currentFingerprint.insert(id, focusContentFingerprint(ref));
    }
    QList<SessionRef> order;
    for (const QString& id : FocusRotation::order(inputs))
        order.append(byId.value(id));
    return order;
}

qint64 AppModel::focusContentFingerprint(const SessionRef& ref) const {
    return static_cast<qint64>(qHash(statusSampling().recentScrollbackTails().value(
        SessionStateKey{ref.serverId, ref.sessionName, ref.socketName})));
}

std::optional<SessionRef>
AppModel::nextMostImportantSession(const std::optional<SessionRef>& after) {
    const QSet<QString> ids = appmodelfocusrun::idsOf(orderedNeedingYou(
        attentionNeededSessions(), rateLimitedSessions(), waitingForYouSessions()));
    if (ids != focusRun().lastComputedOrderKeys ||
        sessionWindows().lastComputedFocusOrder.get().isEmpty()) {
        sessionWindows().lastComputedFocusOrder.set(focusEligibleSessions());
        focusRun().lastComputedOrderKeys = ids;
    }
    return nextInOrder(sessionWindows().lastComputedFocusOrder.get(), after);
}

std::optional<SessionRef>
AppModel::peekNextMostImportantSession(const std::optional<SessionRef>& after) {
    return nextInOrder(currentFocusOrder(), after);
}

QList<SessionRef> AppModel::currentFocusOrder() {
    const QList<SessionRef>& cached = sessionWindows().lastComputedFocusOrder.get();
    if (!cached.isEmpty() && appmodelfocusrun::idsOf(orderedNeedingYou(
                                 attentionNeededSessions(), rateLimitedSessions(),
                                 waitingForYouSessions())) == focusRun().lastComputedOrderKeys)
        return cached;
    return focusEligibleSessions();
}

std::optional<SessionRef> AppModel::nextInOrder(const QList<SessionRef>& order,
                                                const std::optional<SessionRef>& after) {
    if (order.isEmpty())
        return std::nullopt;
    if (!after)
        return order.first();
    const QString current = after->id();
    qsizetype index = -1;
    for (qsizetype i = 0; i < order.size() && index < 0; ++i)
        if (order.at(i).id() == current)
            index = i;
    if (index < 0)
        return order.first();
    if (order.size() == 1)
        return std::nullopt;
    return order.at((index + 1) % order.size());
}

void AppModel::focusSkip(const SessionRef& ref) {
    FocusRun& run = focusRun();
    run.skipSequence.insert(ref.id(), ++run.skipCounter);
    run.skipFingerprint.insert(ref.id(), focusContentFingerprint(ref));
}

void AppModel::focusSnooze(const SessionRef& ref, double hours) {
    focusRun().snoozedUntil.insert(
        ref.id(), m_dependencies.clock().addMSecs(static_cast<qint64>(hours * 3600.0 * 1000.0)));
}

void AppModel::focusHideUntilChanged(const SessionRef& ref) {
    focusRun().hiddenAtFingerprint.insert(ref.id(), focusContentFingerprint(ref));
}

void AppModel::focusRegisterHandled() {
    preferences().focusStreak.set(preferences().focusStreak.get() + 1);
}

void AppModel::focusResetStreakOnCloseIfNeeded() {
    if (preferences().focusStreakResetsOnClose.get())
        preferences().focusStreak.set(0);
}

} // namespace pelicarte
