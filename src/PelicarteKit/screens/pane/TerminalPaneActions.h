#pragma once

#include <QString>

#include <functional>

namespace pelicarte {

// What the Terminal menu can ask of the terminal pane in front. The closures run on the GUI
// thread.
struct TerminalPaneActions {
    QString paneId;
    std::function<void()> toggleBrief;
    std::function<void()> fixDisplay;
    std::function<void()> toggleDictation;
    std::function<void()> toggleFind;
};

// The focused-value entry the pane publishes while its window is in front.
struct TerminalPaneActionsKey {
    using Value = TerminalPaneActions;
    static constexpr const char* name = "terminalPaneActions";
};

} // namespace pelicarte
