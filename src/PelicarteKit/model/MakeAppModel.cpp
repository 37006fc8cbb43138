/*
 * Assembles what the model depends on and builds the model from it. The stores are opened on disk
 * one after another; if any fails, the whole set is swapped for in-memory ones and the run goes on
 * without saving. The session, defaults, notifications and the two passed-in services are added
 * afterwards, whichever set is in use.
 */
#include "PelicarteKit/model/MakeAppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/desktop/SystemNotificationCenter.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FrontmostWindowStore.h"
#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/persistence/WorkspaceStore.h"
#include "PelicarteCore/ssh/FileKnownHostsStore.h"

#include <exception>

namespace pelicarte {

namespace {

// Opens the stores in their fixed order; the first failure propagates.
class FileStoreOpener {
public:
    // Keeps a reference to the check, so the check must outlive the opener.
    explicit FileStoreOpener(const StoreOpeningCheck& check) : m_check(check) {}

    // Counts from 1 and calls the check before the store is constructed, so a check that throws at
    // 3 stops the secret store from being opened at all. An empty check is skipped.
    template <typename Store> std::shared_ptr<Store> open() {
        ++m_position;
        if (m_check)
            m_check(m_position);
        return std::make_shared<Store>();
    }

private:
    const StoreOpeningCheck& m_check;
    int m_position = 0;
};

// Fills the dependencies step by step, so an exception leaves them half filled; the caller must
// then replace them as a whole.
void openFileBackedStores(AppModelDependencies& d, const StoreOpeningCheck& check) {
    FileStoreOpener opener(check);
    // The order of these lines sets the number the check sees: the server store is 1 and the
    // steering config store 16. Inserting or moving a line renumbers those after it.
    d.serverStore = opener.open<ServerStore>();
    d.workspaceStore = opener.open<WorkspaceStore>();
    d.secretStore = opener.open<SecretStore>();
    d.knownHosts = opener.open<FileKnownHostsStore>();
    d.recentlyUsedStore = opener.open<RecentlyUsedStore>();
    d.starredSessionsStore = opener.open<StarredSessionsStore>();
    d.dispatchDestinationsStore = opener.open<DispatchDestinationsStore>();
    d.openSessionWindowsStore = opener.open<OpenSessionWindowsStore>();
    d.frontmostWindowStore = opener.open<FrontmostWindowStore>();
    d.tagStore = opener.open<TagStore>();
    d.sessionTagsStore = opener.open<SessionTagsStore>();
    d.cannedPromptsStore = opener.open<CannedPromptsStore>();
    d.provisionalTitlesStore = opener.open<ProvisionalTitlesStore>();
    d.sessionTitleStore = opener.open<SessionTitleStore>();
    d.steeringPromptStore = opener.open<SteeringPromptStore>();
    d.steeringConfigStore = opener.open<SteeringConfigStore>();
}

// Mirrors the file-backed list store by store. A store added there needs its counterpart here, or
// it stays unset after a fallback.
AppModelDependencies inMemoryStores() {
    AppModelDependencies d;
    d.serverStore = std::make_shared<InMemoryServerStore>();
    d.workspaceStore = std::make_shared<InMemoryWorkspaceStore>();
    d.secretStore = std::make_shared<InMemorySecretStore>();
    d.knownHosts = std::make_shared<InMemoryKnownHostsStore>();
    d.recentlyUsedStore = std::make_shared<InMemoryRecentlyUsedStore>();
    d.starredSessionsStore = std::make_shared<InMemoryStarredSessionsStore>();
    d.dispatchDestinationsStore = std::make_shared<InMemoryDispatchDestinationsStore>();
    d.openSessionWindowsStore = std::make_shared<InMemoryOpenSessionWindowsStore>();
    d.frontmostWindowStore = std::make_shared<InMemoryFrontmostWindowStore>();
    d.tagStore = std::make_shared<InMemoryTagStore>();
    d.sessionTagsStore = std::make_shared<InMemorySessionTagsStore>();
    d.cannedPromptsStore = std::make_shared<InMemoryCannedPromptsStore>();
    d.provisionalTitlesStore = std::make_shared<InMemoryProvisionalTitlesStore>();
    d.sessionTitleStore = std::make_shared<InMemorySessionTitleStore>();
    d.steeringPromptStore = std::make_shared<InMemorySteeringPromptStore>();
    d.steeringConfigStore = std::make_shared<InMemorySteeringConfigStore>();
    // Tells the model that nothing outlives this run; in this code only the fallback sets it.
    d.storageIsEphemeral = true;
    return d;
}

// An exception pointer cannot be read directly, so it is thrown again here to get at its text.
// Exceptions not derived from the standard one get a fixed phrase.
QString reason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// Does not fail when a store cannot be opened: an exception from the check or from a store's
// constructor ends in the fallback.
std::unique_ptr<AppModel> makeAppModel(const StoreOpeningCheck& check,
                                       std::shared_ptr<LiveDebugSessionMaking> liveDebugSessions,
                                       std::shared_ptr<ProblemReportUploading> problemReports) {
    AppModelDependencies d;
    try {
        openFileBackedStores(d, check);
    } catch (...) {
        // All or nothing: the stores opened so far go, unused.
        DiagnosticLog::shared().record(
            DiagnosticLog::Level::warning, QStringLiteral("persistence"),
            QStringLiteral("nothing will be saved this run: a store could not be opened: ") +
                reason(std::current_exception()));
        // Assigning the whole struct drops the file-backed stores already set. With a failure at
        // 3, the server and workspace stores are released here, so disk and memory are never
        // mixed.
        d = inMemoryStores();
    }
    // Set after the stores on purpose: the fallback assignment above would wipe anything put into
    // the struct earlier.
    d.gatewaySession = std::make_shared<GatewaySession>();
    d.standardDefaults = DefaultsStore::standard();
    d.notifications = SystemNotificationCenter::shared();
    d.liveDebugSessionFactory = std::move(liveDebugSessions);
    d.problemReportUpload = std::move(problemReports);
    return std::make_unique<AppModel>(std::move(d));
}

} // namespace pelicarte
