// The model's wiring of the session windows: the best-known conversations they save, the swept
// servers their restore waits for, and the view modes carried over when windows are reopened.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/model/SessionWindows.h"

namespace pelicarte {

std::unique_ptr<SessionWindows>
AppModel::makeSessionWindows(const AppModelDependencies& dependencies) {
    return std::make_unique<SessionWindows>(
        SessionWindows::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .openWindowsStore = dependencies.openSessionWindowsStore,
            .frontmostStore = dependencies.frontmostWindowStore,
            .bestKnownConversationId =
                [this](const ExistingSessionRef& ref) {
                    return sessionLabels().bestKnownConversationId(ref.serverId, ref.sessionName,
                                                                   ref.socketName);
                },
            .bestKnownProviderSessionRef =
                [this](const ExistingSessionRef& ref) {
                    return sessionLabels().bestKnownProviderSessionRef(
                        ref.serverId, ref.sessionName, ref.socketName);
                },
            .sweptServerIds = [this]() -> const QSet<QUuid>& {
                return sessionDiscovery().sweptServerIds();
            }},
        SessionWindows::FollowUps{
            .restoringWindows = [this](const QList<OpenSessionWindow>& windows) {
                sessionViewing().migrateRenamedSessionViewModes(windows);
                for (const OpenSessionWindow& window : windows)
                    m_sessionIdentitiesRestoringThisLaunch.insert(window.identity());
            }});
}

} // namespace pelicarte
