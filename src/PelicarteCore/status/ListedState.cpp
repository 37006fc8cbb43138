#include "PelicarteCore/status/ListedState.h"

#include "PelicarteCore/tmux/AgentProfile.h"

namespace pelicarte::ListedState {

std::optional<AwaitingState> of(const TmuxSession& session, const QDateTime& now) {
    if (!session.currentCommand || !session.lastActivityAt)
        return std::nullopt;
    if (AgentProfile::identify(session.currentCommand, std::nullopt, QString()).kind ==
        AgentKind::unknown)
        return std::nullopt;
    return session.lastActivityAt->secsTo(now) <= recentActivitySeconds ? AwaitingState::agentBusy
                                                                        : AwaitingState::agentReady;
}

} // namespace pelicarte::ListedState
