#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/focus/FocusRunAsking.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelicarte {

class PreferencesAsking;
class PreferencesReading;
class SessionGroupsReading;
class StatusSamplingReading;
class SessionWindowsAsking;
class SessionWindowsReading;

// The focus run: the sessions that need the user, one at a time, with skip, snooze and hide. Its
// marks are keyed by session id and kept in memory only; a session that stops needing the user
// loses its marks at the next ordering.
class FocusRun final : public FocusRunAsking {
public:
    // The order is cached in the session windows' published value; the streak lives in the
    // preferences.
    struct Sources {
        const StatusSamplingReading& statusSampling;
        const SessionWindowsReading& sessionWindows;
        SessionWindowsAsking& sessionWindowsAsking;
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        const SessionGroupsReading& groups;
        const Clock& clock;
    };

    explicit FocusRun(Sources sources);

    // The needing sessions with snoozed and hidden ones left out and skipped ones behind, in
    // skip order. Reading it forgets the marks of sessions no longer needing you.
    QList<SessionRef> focusEligibleSessions() override;
    // A hash of the session's latest screen tail ("" without one).
    qint64 focusContentFingerprint(const SessionRef& ref) const;
    // The next session of the cached order, worked out afresh when the needing set changed.
    std::optional<SessionRef>
    nextMostImportantSession(const std::optional<SessionRef>& after) override;
    // The same answer, leaving the cache as it is.
    std::optional<SessionRef>
    peekNextMostImportantSession(const std::optional<SessionRef>& after) override;
    QList<SessionRef> currentFocusOrder();
    static std::optional<SessionRef> nextInOrder(const QList<SessionRef>& order,
                                                 const std::optional<SessionRef>& after);
    void focusSkip(const SessionRef& ref) override;
    void focusSnooze(const SessionRef& ref, double hours) override;
    void focusHideUntilChanged(const SessionRef& ref) override;
    void focusRegisterHandled() override;
    void focusResetStreakOnCloseIfNeeded() override;

private:
    const Sources m_sources;
    QHash<QString, QDateTime> m_snoozedUntil;
    QHash<QString, qint64> m_hiddenAtFingerprint;
    QHash<QString, qint64> m_skipSequence;
    QHash<QString, qint64> m_skipFingerprint;
    qint64 m_skipCounter = 0;
    // The ids of the sessions that needed the user when the cached order was worked out.
    QSet<QString> m_lastComputedOrderKeys;
};

} // namespace pelicarte
