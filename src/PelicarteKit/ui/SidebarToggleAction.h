#pragma once

#include <functional>

namespace pelicarte {

// Hides or shows the sidebar column of the main window in front.
struct SidebarToggleAction {
    bool sidebarShown = true;
    std::function<void()> perform;
};

// The focused-value entry "Hide Sidebar" and "Show Sidebar" read.
struct SidebarToggleActionKey {
    using Value = SidebarToggleAction;
    static constexpr const char* name = "sidebarToggleAction";
};

} // namespace pelicarte
