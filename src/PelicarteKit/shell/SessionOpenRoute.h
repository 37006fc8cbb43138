#pragma once

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"

#include <variant>

namespace pelicarte {

// How a session just created or picked is opened: in the window the request came from, on its
// detail stack, or in a session window of its own. Routes are equal when the case and the
// payload are.
struct SessionOpenRoute {
    struct CurrentWindow {
        SessionNavigationTarget target;
        bool operator==(const CurrentWindow&) const = default;
    };
    struct NewWindow {
        SessionWindowKey key;
        bool operator==(const NewWindow&) const = default;
    };

    std::variant<CurrentWindow, NewWindow> route;

    static SessionOpenRoute currentWindow(SessionNavigationTarget target) {
        return {CurrentWindow{std::move(target)}};
    }
    static SessionOpenRoute newWindow(SessionWindowKey key) { return {NewWindow{std::move(key)}}; }

    bool operator==(const SessionOpenRoute&) const = default;
};

} // namespace pelicarte
