#pragma once

namespace pelicarte {

// Where a session window shows the action that installs a downloaded update.
enum class SessionUpdateActionLocation { hidden, banner, titlebar };

namespace SessionWindowUpdatePresentation {

struct WindowState {
    bool collapsed = false;
    bool updateReady = false;
    bool appStoreBuild = false;
};

// The store build updates through its store, so it never shows the action.
SessionUpdateActionLocation actionLocation(const WindowState& state);

} // namespace SessionWindowUpdatePresentation

} // namespace pelicarte
