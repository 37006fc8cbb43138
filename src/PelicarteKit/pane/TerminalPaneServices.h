#pragma once

#include "PelicarteKit/pane/TerminalSessionServices.h"

#include <memory>

namespace pelicarte {

class AccountResume;
class AgentCommands;
class CredentialGate;
class Curation;
class Favorites;
class FocusRun;
class GatewaySession;
class Preferences;
class ReadingIdentity;
class ReadingOverlay;
class ServerConnections;
class SessionLabels;
class SessionRecovery;
class SessionViewing;
class SessionWindows;
class StatusSampling;
class Steering;
class TokenAccounts;
class WorkspaceList;
struct DetachedSessions;
struct SessionDirectory;

// What the pane, its toolbar, menus and banners read and change of the application's state; the
// session's own part goes on to its session model.
struct TerminalPaneServices {
    TerminalSessionServices session;
    SessionDirectory& directory;
    WorkspaceList& workspaces;
    const SessionLabels& labels;
    StatusSampling& sampling;
    ServerConnections& connections;
    Favorites& favorites;
    Steering& steering;
    FocusRun& focusRun;
    const Curation& curation;
    SessionWindows& windows;
    DetachedSessions& detachedSessions;
    CredentialGate& credentialGate;
    SessionViewing& viewing;
    Preferences& preferences;
    const ReadingOverlay& readingOverlay;
    ReadingIdentity& readingIdentity;
    TokenAccounts& tokenAccounts;
    AccountResume& accountResume;
    SessionRecovery& recovery;
    AgentCommands& agentCommands;
    std::shared_ptr<GatewaySession> gatewaySession;
};

} // namespace pelicarte
