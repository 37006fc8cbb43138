// The focus run's order and its marks: skip, snooze and hide, and the streak of handled sessions.
#include "PelicarteKit/focus/FocusRun.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include "PelicarteCore/presentation/FocusRotation.h"

namespace pelicarte {

namespace focus_run {

// Repeated sessions and their order in the list vanish here, so two results can be compared as
// plain sets.
QSet<QString> idsOf(const QList<SessionRef>& refs) {
    QSet<QString> ids;
    for (const SessionRef& ref : refs)
        ids.insert(ref.id());
    return ids;
}

template <typename Value> void keepOnly(QHash<QString, Value>& marks, const QSet<QString>& ids) {
    marks.removeIf([&](const auto& entry) { return !ids.contains(entry.key()); });
}

} // namespace focus_run

FocusRun::FocusRun(Sources sources) : m_sources(std::move(sources)) {}

QList<SessionRef> FocusRun::focusEligibleSessions() {
    const QList<SessionRef> needing = m_sources.groups.sessionsNeedingYou();
    const QSet<QString> ids = focus_run::idsOf(needing);
    // Marks are dropped before the order is worked out, so a session that stopped needing the user
    // at one ordering and needs them again at a later one comes back unmarked, even if its snooze
    // had hours left.
    focus_run::keepOnly(m_snoozedUntil, ids);
    focus_run::keepOnly(m_hiddenAtFingerprint, ids);
    focus_run::keepOnly(m_skipSequence, ids);
    focus_run::keepOnly(m_skipFingerprint, ids);

    FocusRotation::Inputs inputs{
        {}, m_snoozedUntil,       m_hiddenAtFingerprint, m_skipSequence, m_skipFingerprint,
        {}, m_sources.clock.now()};
    QHash<QString, SessionRef> byId;
    for (const SessionRef& ref : needing) {
        const QString id = ref.id();
        // The first entry of a repeated id sets its place; a second would put the same session in
        // the run twice.
        if (byId.contains(id))
            continue;
        byId.insert(id, ref);
        inputs.orderedKeys.append(id);
        // Only marked sessions are compared by content; the rest need no hash.
        if (m_hiddenAtFingerprint.contains(id) || m_skipFingerprint.contains(id))
            inputs.currentFingerprint.insert(id, focusContentFingerprint(ref));
    }
    QList<SessionRef> order;
    for (const QString& id : FocusRotation::order(inputs))
        order.append(byId.value(id));
    return order;
}

// The cast may give a negative number, so the lack of a mark shows as a missing key in the hash,
// not as a special value.
qint64 FocusRun::focusContentFingerprint(const SessionRef& ref) const {
    return static_cast<qint64>(qHash(m_sources.statusSampling.recentScrollbackTails().value(
        SessionStateKey{ref.serverId, ref.sessionName, ref.socketName})));
}

// The cached order is judged by the set of needing ids alone: a new skip, snooze or hide, or a new
// order within the groups, leaves it standing, and the run moves on by position through
// nextInOrder.
std::optional<SessionRef>
FocusRun::nextMostImportantSession(const std::optional<SessionRef>& after) {
    const SessionWindowsReading& windows = m_sources.sessionWindows;
    const QSet<QString> ids = focus_run::idsOf(m_sources.groups.sessionsNeedingYou());
    // An empty order is worked out again at each call, so a snooze that runs out is noticed
    // although the needing set is unchanged.
    if (ids != m_lastComputedOrderKeys || windows.lastComputedFocusOrder().get().isEmpty()) {
        m_sources.sessionWindowsAsking.noteFocusOrder(focusEligibleSessions());
        m_lastComputedOrderKeys = ids;
    }
    return nextInOrder(windows.lastComputedFocusOrder().get(), after);
}

std::optional<SessionRef>
FocusRun::peekNextMostImportantSession(const std::optional<SessionRef>& after) {
    return nextInOrder(currentFocusOrder(), after);
}

QList<SessionRef> FocusRun::currentFocusOrder() {
    const QList<SessionRef>& cached = m_sources.sessionWindows.lastComputedFocusOrder().get();
    if (!cached.isEmpty() &&
        focus_run::idsOf(m_sources.groups.sessionsNeedingYou()) == m_lastComputedOrderKeys)
        return cached;
    // This path publishes nothing, but it still forgets the marks of sessions that left.
    return focusEligibleSessions();
}

// With A, B, C in order: no after gives A, after A gives B, and after C gives (2 + 1) % 3 = 0, so
// A again.
std::optional<SessionRef> FocusRun::nextInOrder(const QList<SessionRef>& order,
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
    // A session that has left the order has no place to go on from, so the run starts at the
    // front.
    if (index < 0)
        return order.first();
    // The only session is the current one, and wrapping round would offer it again.
    if (order.size() == 1)
        return std::nullopt;
    return order.at((index + 1) % order.size());
}

void FocusRun::focusSkip(const SessionRef& ref) {
    // Each skip takes a higher number and replaces the old one: skip A (1), B (2), then A again
    // (3), and A holds the later number.
    m_skipSequence.insert(ref.id(), ++m_skipCounter);
    m_skipFingerprint.insert(ref.id(), focusContentFingerprint(ref));
}

void FocusRun::focusSnooze(const SessionRef& ref, double hours) {
    // Half an hour, 0.5, becomes 1,800,000 ms. A second snooze replaces the first and counts from
    // now.
    m_snoozedUntil.insert(
        ref.id(), m_sources.clock.now().addMSecs(static_cast<qint64>(hours * 3600.0 * 1000.0)));
}

void FocusRun::focusHideUntilChanged(const SessionRef& ref) {
    m_hiddenAtFingerprint.insert(ref.id(), focusContentFingerprint(ref));
}

void FocusRun::focusRegisterHandled() {
    m_sources.preferencesAsking.extendFocusStreak();
}

void FocusRun::focusResetStreakOnCloseIfNeeded() {
    if (m_sources.preferences.switchValue(PreferencesReading::Switch::focusStreakResetsOnClose)
            .get())
        m_sources.preferencesAsking.resetFocusStreak();
}

} // namespace pelicarte
