#pragma once

namespace pelicarte {

class Curation;
class Favorites;
class FocusRun;
class SessionLabels;
class SessionWindows;
class StatusSampling;
class Steering;
class WorkspaceList;
struct DetachedSessions;
struct SessionDirectory;

// What the pane's toolbar, menus and banners read and change of the application's state.
struct TerminalPaneServices {
    SessionDirectory& directory;
    WorkspaceList& workspaces;
    const SessionLabels& labels;
    StatusSampling& sampling;
    Favorites& favorites;
    Steering& steering;
    FocusRun& focusRun;
    const Curation& curation;
    SessionWindows& windows;
    DetachedSessions& detachedSessions;
};

} // namespace pelicarte
