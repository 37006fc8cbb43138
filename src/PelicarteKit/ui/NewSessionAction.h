#pragma once

#include <functional>

namespace pelicarte {

// The new-session flow of the window in front: a main window starts a session on the server it
// resolves, a session window on its own server. Called on the GUI thread.
struct NewSessionAction {
    std::function<void()> perform;

    void operator()() const { perform(); }
};

// The focused-value entry "New Session" reads.
struct NewSessionActionKey {
    using Value = NewSessionAction;
    static constexpr const char* name = "newSessionAction";
};

} // namespace pelicarte
