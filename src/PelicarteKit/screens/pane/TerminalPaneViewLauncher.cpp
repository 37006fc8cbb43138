#include "PelicarteKit/screens/pane/TerminalAppLauncher.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

namespace pelicarte {

void TerminalPaneView::openInExternalTerminal() {
    const QList<Server>& servers = m_services.savedServers.servers().get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(), [this](const Server& s) {
        return s.id == m_session.serverId;
    });
    if (server == servers.cend()) {
        showPasteStatus(tr("Couldn't find the server for this terminal."));
        return;
    }
    const std::optional<ProviderSessionRef> reference =
        m_services.labels.bestKnownProviderSessionRef(m_session.serverId, m_session.sessionName,
                                                      m_session.socketName);
    const std::optional<QString> conversationId =
        reference && reference->agentKind == AgentKind::claude && reference->isUsable()
            ? std::optional<QString>(reference->sessionId)
            : std::nullopt;
    const QString command = ExternalTerminalLaunch::buildCommand(
        *server, m_session.sessionName, m_session.socketName, conversationId);
    if (const std::optional<QString> failure = TerminalAppLauncher::openInTerminal(command))
        showPasteStatus(tr("Couldn't open a terminal: ") + *failure);
}

} // namespace pelicarte
