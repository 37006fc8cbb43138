#pragma once

#include "PelicarteCore/model/SessionIdentity.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"

#include <QSet>

#include <variant>

namespace pelicarte {

// Where an open-session request lands: the session's own window, brought forward, or this
// window's detail stack.
struct SidebarOpenRoute {
    struct FocusWindow {
        SessionWindowKey key;
        bool operator==(const FocusWindow&) const = default;
    };
    struct PushDetail {
        SessionNavigationTarget target;
        bool operator==(const PushDetail&) const = default;
    };

    std::variant<FocusWindow, PushDetail> route;

    // The session's window when it is popped out, the detail stack otherwise.
    static SidebarOpenRoute decide(const SessionNavigationTarget& target,
                                   const QSet<SessionIdentity>& poppedOutSessions);

    bool operator==(const SidebarOpenRoute&) const = default;
};

} // namespace pelicarte
