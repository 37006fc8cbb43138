#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include <QList>

#include <optional>

namespace pelicarte {

// What the focus game and the pane ask of the focus run: the sessions to show next, and the
// user's skip, snooze, hide and handled marks.
class FocusRunAsking {
public:
    // The needing sessions with snoozed and hidden ones left out and skipped ones behind, in
    // skip order. Asking forgets the marks of sessions no longer needing you.
    virtual QList<SessionRef> focusEligibleSessions() = 0;
    // The next session of the cached order, worked out afresh when the needing set changed; the
    // peek gives the same answer and leaves the cache as it is.
    virtual std::optional<SessionRef>
    nextMostImportantSession(const std::optional<SessionRef>& after) = 0;
    virtual std::optional<SessionRef>
    peekNextMostImportantSession(const std::optional<SessionRef>& after) = 0;
    virtual void focusSkip(const SessionRef& ref) = 0;
    virtual void focusSnooze(const SessionRef& ref, double hours) = 0;
    virtual void focusHideUntilChanged(const SessionRef& ref) = 0;
    virtual void focusRegisterHandled() = 0;
    // Closing the game resets the streak when the user asked for that.
    virtual void focusResetStreakOnCloseIfNeeded() = 0;

protected:
    ~FocusRunAsking() = default;
};

} // namespace pelicarte
