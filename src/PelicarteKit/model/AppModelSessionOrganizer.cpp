// The session organizer: after a server's sweep it names sessions that still show a generic title
// and files sessions out of the catch-all workspace, asking the AI gateway at most twice a run.
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionOrganizerMemory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QPointer>

namespace pelicarte {

namespace session_organizer {

constexpr int callsPerRun = 2;
constexpr int unclearFilingLimit = 3;

// A label that only repeats the tmux name or an agent's default title: the session is unnamed.
bool isGenericLabel(const QString& label, const QString& sessionName) {
    return label == SessionTitleFilter::friendlyFallback(sessionName) ||
           SessionOrganizer::genericAgentTitles().contains(
               ScreenText::trimmed(label).toString().toLower());
}

// The first workspace filing the session (socket compared as listed), or -1.
qsizetype homeWorkspaceIndex(const QList<Workspace>& workspaces, const SessionStateKey& key) {
    for (qsizetype i = 0; i < workspaces.size(); ++i)
        for (const WorkspaceItem& item : workspaces[i].items)
            if (SessionOrganizerMemory::itemFiles(item, key))
                return i;
    return -1;
}

// The server's sessions whose first workspace is the catch-all: one pass instead of a search per
// session. Good until the workspaces change, which can happen only while a run waits.
QSet<SessionStateKey> filedInCatchAll(const QList<Workspace>& workspaces, const QUuid& serverId) {
    QSet<SessionStateKey> seen;
    QSet<SessionStateKey> inCatchAll;
    for (const Workspace& workspace : workspaces) {
        const bool catchAll = AppModel::isCatchAllWorkspace(workspace.name);
        for (const WorkspaceItem& item : workspace.items) {
            if (item.serverId != serverId)
                continue;
            const SessionStateKey key{serverId, item.tmuxSessionName, item.socketName};
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (catchAll)
                inCatchAll.insert(key);
        }
    }
    return inCatchAll;
}

// Whether the memory holds this very activity's fingerprint: hashed only when there is one.
bool askedOnThisScreen(const QHash<SessionStateKey, size_t>& fingerprints,
                       const SessionStateKey& key, const QString& activity) {
    const auto asked = fingerprints.constFind(key);
    return asked != fingerprints.cend() && *asked == qHash(activity);
}

} // namespace session_organizer

// One session the organizer looks at, with what the run fixed for it.
struct AppModel::OrganizerVisit {
    SessionStateKey key;
    std::optional<QString> currentCommand;
    QString activity;
    QString apiKey;
    QStringList allowedWorkspaces;
};

bool AppModel::isCatchAllWorkspace(const QString& name) {
    return name.compare(QLatin1String(catchAllWorkspaceName), Qt::CaseInsensitive) == 0;
}

QStringList AppModel::filingTargetNames() const {
    QStringList names;
    for (const Workspace& workspace : workspaceList().workspaces.get())
        if (!isCatchAllWorkspace(workspace.name))
            names.append(workspace.name);
    return names;
}

std::optional<QUuid> AppModel::workspaceNamed(const QString& name) const {
    for (const Workspace& workspace : workspaceList().workspaces.get())
        if (workspace.name.compare(name, Qt::CaseInsensitive) == 0)
            return workspace.id;
    return std::nullopt;
}

std::shared_ptr<OpenAIChatClienting> AppModel::organizerChat() {
    return gatewayClients().client(GatewayFeature::organizing);
}

QCoro::Task<std::optional<QString>> AppModel::askOrganizerChat(OpenAIChatRequest request,
                                                               QString apiKey) {
    // The client outlives a model that goes while the call is out.
    const std::shared_ptr<OpenAIChatClienting> chat = organizerChat();
    try {
        co_return co_await whileAlive(this, chat->send(std::move(request), std::move(apiKey)));
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> AppModel::runSessionOrganizer(QUuid serverId) {
    const bool filing = preferences().autoFileSessionsEnabled.get();
    const bool naming = preferences().autoNameUnnamedSessionsEnabled.get();
    if (!filing && !naming)
        co_return;
    const QString apiKey = gatewaySession()->apiKey.get().value_or(QString());
    if (apiKey.isEmpty() || organizerMemory().organizerRunningServers.contains(serverId))
        co_return;
    const QList<TmuxSession> sessions = sessionDirectory().sessionsByServerId.get().value(serverId);
    if (sessions.isEmpty())
        co_return;
    organizerMemory().organizerRunningServers.insert(serverId);
    const QPointer<AppModel> alive(this);
    const QStringList allowed = filingTargetNames();
    QSet<SessionStateKey> inCatchAll =
        session_organizer::filedInCatchAll(workspaceList().workspaces.get(), serverId);
    int calls = 0;
    try {
        for (const TmuxSession& session : sessions) {
            if (calls >= session_organizer::callsPerRun)
                break;
            if (SessionOrganizerMemory::isStandingAssistant(session))
                continue;
            const SessionStateKey key{serverId, session.name, session.socketName};
            const auto tail = statusSampling().recentScrollbackTails().constFind(key);
            if (tail == statusSampling().recentScrollbackTails().cend())
                continue;
            const OrganizerVisit visit{key, session.currentCommand, *tail, apiKey, allowed};
            // Every test is a plain condition, so their order changes no outcome: the costly
            // count of the activity's characters comes last.
            const bool name = naming && wantsOrganizerName(visit, session);
            const bool file = !name && filing && wantsOrganizerFiling(visit, inCatchAll);
            if ((!name && !file) || !SessionOrganizer::hasEnoughActivity(*tail))
                continue;
            if (name)
                co_await organizerNameSession(visit);
            else
                co_await organizerFileSession(visit);
            ++calls;
            inCatchAll =
                session_organizer::filedInCatchAll(workspaceList().workspaces.get(), serverId);
        }
    } catch (...) {
        // The model went while a call or a rename was out.
    }
    if (alive)
        organizerMemory().organizerRunningServers.remove(serverId);
}

bool AppModel::wantsOrganizerName(const OrganizerVisit& visit, const TmuxSession& session) const {
    const SessionOrganizerMemory& memory = organizerMemory();
    const auto state = statusSampling().sessionStates.get().constFind(visit.key);
    if (state == statusSampling().sessionStates.get().cend() ||
        *state != AwaitingState::agentReady || memory.organizerNamedKeys.contains(visit.key))
        return false;
    if (session_organizer::askedOnThisScreen(memory.organizerNameFingerprints, visit.key,
                                             visit.activity))
        return false;
    return session_organizer::isGenericLabel(displayLabel(session, visit.key.serverId),
                                             session.name) &&
           AgentProfile::identify(visit.currentCommand, std::nullopt,
                                  SessionStatus::stripANSI(visit.activity))
               .supportsRenameCommand;
}

bool AppModel::wantsOrganizerFiling(const OrganizerVisit& visit,
                                    const QSet<SessionStateKey>& inCatchAll) const {
    const SessionOrganizerMemory& memory = organizerMemory();
    return !visit.allowedWorkspaces.isEmpty() &&
           memory.organizerFileUnclearCounts.value(visit.key, 0) <
               session_organizer::unclearFilingLimit &&
           inCatchAll.contains(visit.key) &&
           !session_organizer::askedOnThisScreen(memory.organizerFileFingerprints, visit.key,
                                                 visit.activity);
}

QCoro::Task<void> AppModel::organizerNameSession(const OrganizerVisit& visit) {
    organizerMemory().organizerNameFingerprints.insert(visit.key, qHash(visit.activity));
    const std::optional<QString> reply = co_await askOrganizerChat(
        SessionOrganizer::makeNamingRequest(visit.activity), visit.apiKey);
    if (!reply)
        co_return;
    std::optional<QString> name;
    try {
        name = SessionOrganizer::resolveName(SessionOrganizer::parseNamingReply(*reply));
    } catch (...) {
        co_return;
    }
    const auto state = statusSampling().sessionStates.get().constFind(visit.key);
    if (!name || state == statusSampling().sessionStates.get().cend() ||
        *state != AwaitingState::agentReady)
        co_return;
    const AgentProfile& profile = AgentProfile::identify(visit.currentCommand, std::nullopt,
                                                         SessionStatus::stripANSI(visit.activity));
    if (co_await whileAlive(
            this, agentDelivery().sendRenameCommand(visit.key.serverId, visit.key.sessionName,
                                                    visit.key.socketName, *name, profile)))
        organizerMemory().organizerNamedKeys.insert(visit.key);
}

QCoro::Task<void> AppModel::organizerFileSession(const OrganizerVisit& visit) {
    organizerMemory().organizerFileFingerprints.insert(visit.key, qHash(visit.activity));
    const std::optional<QString> reply = co_await askOrganizerChat(
        SessionOrganizer::makeFilingRequest(visit.activity, visit.allowedWorkspaces), visit.apiKey);
    std::optional<QString> target;
    try {
        if (reply)
            target = SessionOrganizer::resolveFilingTarget(
                SessionOrganizer::parseFilingReply(*reply), visit.allowedWorkspaces,
                QString::fromLatin1(catchAllWorkspaceName));
    } catch (...) {
    }
    // Moved meanwhile by the user or another path: left where it is.
    const QList<Workspace>& workspaces = workspaceList().workspaces.get();
    const qsizetype home = session_organizer::homeWorkspaceIndex(workspaces, visit.key);
    const std::optional<QUuid> to = target ? workspaceNamed(*target) : std::nullopt;
    if (!to || home < 0 || !isCatchAllWorkspace(workspaces[home].name)) {
        ++organizerMemory().organizerFileUnclearCounts[visit.key];
        co_return;
    }
    workspaceList().moveItemAcrossWorkspaces(visit.key.serverId, visit.key.sessionName,
                                             visit.key.socketName, *to);
    organizerMemory().organizerFileUnclearCounts.remove(visit.key);
}

} // namespace pelicarte
