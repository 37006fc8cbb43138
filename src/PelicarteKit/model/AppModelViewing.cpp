// Wires the viewing of sessions to the windows, workspaces, reading state and recents it marks,
// and keeps the model's own ways to the workspaces of a session and to the session windows.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/WorkspaceList.h"

namespace pelicarte {

std::unique_ptr<SessionViewing> AppModel::makeSessionViewing() {
    return std::make_unique<SessionViewing>(
        SessionViewing::Sources{.sessionWindows = m_sessionWindows.get(),
                                .workspaceList = m_workspaceList.get(),
                                .overlay = m_readingOverlay.get(),
                                .statusSampling = m_statusSampling.get(),
                                .favorites = m_favorites.get(),
                                .storageNotices = m_storageNotices.get(),
                                .standardDefaults = [this]() -> DefaultsStore& {
                                    return *m_dependencies.standardDefaults;
                                },
                                .clock = [this] { return m_dependencies.clock(); }},
        SessionViewing::FollowUps{
            .readingViewShown =
                [this](const SessionStateKey& key) { readingIdentity().readingViewShown(key); },
            .readingViewLeft =
                [this](const SessionStateKey& key) { readingIdentity().readingViewLeft(key); },
            .fileIntoActiveWorkspace =
                [this](const SessionStateKey& key) {
                    sessionCreation().fileNewSession(key.serverId, key.sessionName, key.socketName,
                                                     std::nullopt);
                }});
}

QList<Workspace> AppModel::workspaces(const QString& containingSessionNamed, const QUuid& on,
                                      const std::optional<QString>& socketName) const {
    return workspaceList().workspacesContainingSession(containingSessionNamed, on, socketName);
}

void AppModel::requestOpenSessionWindow(const SessionWindowKey& key) {
    sessionWindows().requestOpenSessionWindow(key);
}

} // namespace pelicarte
