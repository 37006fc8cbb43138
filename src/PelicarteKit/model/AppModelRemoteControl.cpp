// Wires the remote-control channel to the active terminal, its reading view switch and its
// label.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/RemoteControlRequests.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionViewing.h"

namespace pelicarte {

std::unique_ptr<RemoteControlRequests> AppModel::makeRemoteControl() {
    return std::make_unique<RemoteControlRequests>(
        RemoteControlRequests::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .activeTerminal = [this] { return sessionViewing().activeTerminal(); },
            .isHidingToolActivity =
                [this](const SessionStateKey& key) {
                    return sessionViewing().isHidingToolActivity(key.serverId, key.sessionName,
                                                                 key.socketName);
                },
            .displayName =
                [this](const SessionStateKey& key) {
                    return sessionLabels().displayLabel(key.serverId, key.sessionName,
                                                        key.socketName, std::nullopt);
                }},
        RemoteControlRequests::FollowUps{.toggleHideToolActivity = [this](
                                                                       const SessionStateKey& key) {
            sessionViewing().toggleHideToolActivity(key.serverId, key.sessionName, key.socketName);
        }});
}

} // namespace pelicarte
