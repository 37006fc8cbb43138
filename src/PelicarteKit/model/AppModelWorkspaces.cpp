// The model's wiring of the workspaces: the saves they report and the sessions that never go into
// the default workspace.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

namespace pelicarte {

// Notices, directory and saved servers are handed over as plain pointers read now, so those three
// must be built before the workspace list. The session groups may come later, since only the
// callback needs them.
std::unique_ptr<WorkspaceList> AppModel::Wiring::makeWorkspaceList(AppModel& model) {
    return std::make_unique<WorkspaceList>(
        WorkspaceList::Sources{.model = &model,
                               .clock = model.m_dependencies.clock,
                               .notices = model.m_storageNotices.get(),
                               .directory = model.m_sessionDirectory.get(),
                               .savedServers = model.m_savedServers.get(),
                               .workspaceStore = model.m_dependencies.workspaceStore,
                               .knownHosts = model.m_dependencies.knownHosts,
                               .onlyInOtherTerminals = [&model](const SessionStateKey& key) {
                                   // Goes through the model at call time because the groups need
                                   // not exist during wiring. The callback holds the model by
                                   // reference, so it must not run before the groups are built or
                                   // after the model is gone.
                                   return model.sessionGroups().sessionBelongsOnlyInOtherTerminals(
                                       key.serverId, key.sessionName, key.socketName);
                               }});
}

} // namespace pelicarte
