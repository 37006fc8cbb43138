// The model's wiring of the workspaces: the saves they report, the servers an import brings and
// the sessions that never go into the default workspace.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionGroups.h"
#include "PelicarteKit/model/StorageNotices.h"
#include "PelicarteKit/model/WorkspaceList.h"

namespace pelicarte {

std::unique_ptr<WorkspaceList>
AppModel::makeWorkspaceList(const AppModelDependencies& dependencies) {
    WorkspaceList::FollowUps followUps{
        .reportSaveFailure =
            [this](const QString& source, const QString& message) {
                storageNotices().reportSaveFailure(source, message);
            },
        .noteSaveSucceeded =
            [this](const QString& source) { storageNotices().noteSaveSucceeded(source); },
        .publishImportedServers =
            [this](const QList<Server>& servers) {
                const auto& notice = storageNotices().serverLoadNotice.get();
                if (notice && notice->kind() == ServerLoadNotice::Kind::couldNotRead &&
                    !servers.isEmpty())
                    storageNotices().serverLoadNotice.set(std::nullopt);
                sessionDirectory().servers.set(servers);
            },
        .showLoadNotice =
            [this](WorkspaceLoadNotice notice) {
                storageNotices().workspaceLoadNotice.set(notice);
            },
    };
    return std::make_unique<WorkspaceList>(
        WorkspaceList::Sources{.model = this,
                               .clock = [this] { return m_dependencies.clock(); },
                               .directory = m_sessionDirectory.get(),
                               .workspaceStore = dependencies.workspaceStore,
                               .serverStore = dependencies.serverStore,
                               .knownHosts = dependencies.knownHosts,
                               .onlyInOtherTerminals =
                                   [this](const SessionStateKey& key) {
                                       return sessionGroups().sessionBelongsOnlyInOtherTerminals(
                                           key.serverId, key.sessionName, key.socketName);
                                   }},
        std::move(followUps));
}

} // namespace pelicarte
