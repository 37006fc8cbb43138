// Wires the remote-control channel to the active terminal, its reading view switch and its
// label.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/RemoteControlRequests.h"
#include "PelicarteKit/model/SessionViewing.h"

namespace pelicarte {

// The directory, saved servers and labels are taken as plain pointers here, so they must exist
// before this runs. Session viewing is reached through the model on each call instead and may be
// built later. All the callbacks refer to the model and must not be called once it is destroyed.
std::unique_ptr<RemoteControlRequests> AppModel::Wiring::makeRemoteControl(AppModel& model) {
    return std::make_unique<RemoteControlRequests>(
        RemoteControlRequests::Sources{
            .model = &model,
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .labels = model.m_sessionLabels.get(),
            .activeTerminal = [&model] { return model.sessionViewing().activeTerminal(); },
            .isHidingToolActivity =
                [&model](const SessionStateKey& key) {
                    return model.sessionViewing().isHidingToolActivity(
                        key.serverId, key.sessionName, key.socketName);
                }},
        RemoteControlRequests::FollowUps{
            .toggleHideToolActivity = [&model](const SessionStateKey& key) {
                // This flips the current setting and takes no target value, so reaching a
                // particular state means asking isHidingToolActivity for the same key first.
                model.sessionViewing().toggleHideToolActivity(key.serverId, key.sessionName,
                                                              key.socketName);
            }});
}

} // namespace pelicarte
