/*
 * Names, files and closes tmux sessions in the background. A full sweep of a server starts two
 * detached runs: one asks the chat model to name or file a few sessions, the other pushes names
 * worked out from labels to agents without a title of their own. On request, workspaces are
 * categorised in bulk and empty shells are closed over SSH. A mark per server or workspace keeps
 * out a second run of the same kind while one is waiting. The upkeep may go during a wait, so
 * outside calls are awaited through whileAlive and marks are lifted only while a QPointer still
 * holds it.
 */
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/account/GatewayClientsAsking.h"

#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/background/SessionRefreshing.h"
#include "PelicarteKit/delivery/AgentDeliveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/dispatch/SessionRenameReconciler.h"
#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace session_upkeep {

// Visits per sweep and server, failed ones included: with five eligible sessions, two are visited
// now and the others wait for later sweeps.
constexpr int callsPerRun = 2;
constexpr int unclearFilingLimit = 3;
// Shared by all servers of the workspace: 70 calls for the first server leave 30 for the rest.
constexpr int callsPerWorkspaceRun = 100;
// The clean-up reads the whole history: a trace of an agent anywhere in it keeps the session.
constexpr int cleanUpHistoryLines = 50000;
// Waited after each round of exit keys. A session takes at most two rounds, so 60 sessions add up
// to at most 84 s of pauses.
constexpr std::chrono::milliseconds cleanUpExitPause{700};
// Counts the shells that were sent exit keys, over all servers of one run; sessions that were only
// read don't count.
constexpr int cleanUpRunLimit = 60;

// The standing assistant session, which neither the organizer nor the reconciliation touches.
bool isStandingAssistant(const TmuxSession& session) {
    return session.name == QLatin1String("Do Something For Me") &&
           session.socketName == QLatin1String("kc");
}

// Whether the item files exactly this session: same server, name and socket as written.
bool itemFiles(const WorkspaceItem& item, const SessionStateKey& key) {
    return item.serverId == key.serverId && item.tmuxSessionName == key.sessionName &&
           item.socketName == key.socketName;
}

// A label that only repeats the tmux name or an agent's default title: the session is unnamed.
bool isGenericLabel(const QString& label, const QString& sessionName) {
    // The fallback is compared as written, the default titles after trimming and lower-casing, so
    // genericAgentTitles() must hold lower-case entries to match.
    return label == SessionTitleFilter::friendlyFallback(sessionName) ||
           SessionOrganizer::genericAgentTitles().contains(
               ScreenText::trimmed(label).toString().toLower());
}

// Empty, or one of the titles agents give every conversation by default.
bool agentTitleIsUnset(const QString& title) {
    const QString trimmed = ScreenText::fullyTrimmed(title).toString();
    return trimmed.isEmpty() || SessionOrganizer::genericAgentTitles().contains(trimmed.toLower());
}

// The first workspace filing the session (socket compared as listed), or -1.
qsizetype homeWorkspaceIndex(const QList<Workspace>& workspaces, const SessionStateKey& key) {
    // Searched in list order, so a session filed twice belongs to the earlier workspace.
    // filedInCatchAll follows the same rule.
    for (qsizetype i = 0; i < workspaces.size(); ++i)
        for (const WorkspaceItem& item : workspaces[i].items)
            if (itemFiles(item, key))
                return i;
    return -1;
}

// The server's sessions whose first workspace is the catch-all: one pass instead of a search per
// session. Good until the workspaces change, which can happen only while a run waits.
QSet<SessionStateKey> filedInCatchAll(const QList<Workspace>& workspaces, const QUuid& serverId) {
    // Keeps a later filing from changing the verdict: a session filed in an ordinary workspace and
    // then in the catch-all stays out, while the other way round it is in.
    QSet<SessionStateKey> seen;
    QSet<SessionStateKey> inCatchAll;
    for (const Workspace& workspace : workspaces) {
        const bool catchAll = SessionUpkeep::isCatchAllWorkspace(workspace.name);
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
    // An entry for an earlier screen doesn't count, so new output lets the session be asked about
    // again.
    const auto asked = fingerprints.constFind(key);
    return asked != fingerprints.cend() && *asked == qHash(activity);
}

bool stillFiledIn(const QList<Workspace>& workspaces, const QUuid& workspaceId,
                  const SessionStateKey& key) {
    const auto found = std::find_if(workspaces.cbegin(), workspaces.cend(),
                                    [&](const Workspace& w) { return w.id == workspaceId; });
    return found != workspaces.cend() &&
           std::any_of(found->items.cbegin(), found->items.cend(),
                       [&](const WorkspaceItem& item) { return itemFiles(item, key); });
}

// The pane's whole history as text, or none when the capture failed; a cancellation is thrown.
QCoro::Task<std::optional<QString>> capture(const TmuxService& service, WorkspaceItem item,
                                            CancellationToken cancellation) {
    try {
        co_return co_await service.captureScrollbackPlain(item.tmuxSessionName, item.socketName,
                                                          cleanUpHistoryLines, cancellation);
    } catch (const CancellationError&) {
        // Passed on so that the clean-up ends here; other failures only make the caller leave this
        // session alone.
        throw;
    } catch (...) {
    }
    co_return std::nullopt;
}

// A question that fails counts as the session having gone.
QCoro::Task<bool> stillThere(const TmuxService& service, WorkspaceItem item,
                             CancellationToken cancellation) {
    try {
        co_return co_await service.sessionExists(item.tmuxSessionName, item.socketName,
                                                 cancellation);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
    }
    // Taken as gone, so closeShell sends no second round of exit keys to a session it can't ask
    // about.
    co_return false;
}

} // namespace session_upkeep

SessionUpkeep::SessionUpkeep(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.discovery, &SessionRefreshing::serverSweptInFull, this,
            &SessionUpkeep::followSweep);
}

void SessionUpkeep::followSweep(const QUuid& serverId) {
    // Two tasks, so a slow chat call in the first doesn't hold back the names the second has to
    // deliver. Each keeps its own set of servers being worked on.
    startDetached(&SessionUpkeep::runSessionOrganizer, serverId);
    startDetached(&SessionUpkeep::reconcileDerivedSessionNames, serverId);
}

void SessionUpkeep::startDetached(QCoro::Task<void> (SessionUpkeep::*step)(QUuid),
                                  const QUuid& serverId) {
    // The task holds a guarded pointer and its own copy of the id, so an upkeep destroyed before
    // the step begins makes it do nothing. Later waits are guarded inside the steps.
    TaskHandle::start([self = QPointer<SessionUpkeep>(this), serverId,
                       step](CancellationToken) -> QCoro::Task<void> {
        if (self)
            co_await (self.data()->*step)(serverId);
    });
}

bool SessionUpkeep::isCatchAllWorkspace(const QString& name) {
    return name.compare(QLatin1String(catchAllWorkspaceName), Qt::CaseInsensitive) == 0;
}

QString SessionUpkeep::signedInKey() const {
    return m_sources.gatewaySession->apiKey().get().value_or(QString());
}

bool SessionUpkeep::isAgentReady(const SessionStateKey& key) const {
    const auto& states = m_sources.statusSampling.sessionStates().get();
    const auto state = states.constFind(key);
    return state != states.cend() && *state == AwaitingState::agentReady;
}

// The destinations offered to the chat model. The catch-all is left out, so when it is the only
// workspace the list is empty and nothing is filed.
QStringList SessionUpkeep::filingTargetNames() const {
    QStringList names;
    for (const Workspace& workspace : m_sources.workspaces.workspaces().get())
        if (!isCatchAllWorkspace(workspace.name))
            names.append(workspace.name);
    return names;
}

// Turns a chosen name back into an id, ignoring case; where two workspaces differ only in case,
// the first in the list is taken.
std::optional<QUuid> SessionUpkeep::workspaceNamed(const QString& name) const {
    for (const Workspace& workspace : m_sources.workspaces.workspaces().get())
        if (workspace.name.compare(name, Qt::CaseInsensitive) == 0)
            return workspace.id;
    return std::nullopt;
}

std::shared_ptr<OpenAIChatClienting> SessionUpkeep::organizerChat() {
    return m_sources.gateway.client(GatewayFeature::organizing);
}

QCoro::Task<std::optional<QString>> SessionUpkeep::askOrganizerChat(OpenAIChatRequest request,
                                                                    QString apiKey) {
    // The client outlives an upkeep that goes while the call is out.
    const std::shared_ptr<OpenAIChatClienting> chat = organizerChat();
    try {
        co_return co_await whileAlive(this, chat->send(std::move(request), std::move(apiKey)));
    } catch (const CancellationError&) {
        // Ends the whole run, whereas any other failure gives none and lets the run go on to the
        // next session.
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

// ---- The organizer ----

QCoro::Task<void> SessionUpkeep::runSessionOrganizer(QUuid serverId) {
    // Read at the start and kept for the run: a setting switched off while a call is out takes
    // effect from the next sweep.
    const bool filing =
        m_sources.preferences.switchValue(PreferencesReading::Switch::autoFileSessionsEnabled)
            .get();
    const bool naming = m_sources.preferences
                            .switchValue(PreferencesReading::Switch::autoNameUnnamedSessionsEnabled)
                            .get();
    if (!filing && !naming)
        co_return;
    const QString apiKey = signedInKey();
    // A sweep that ends while an earlier run for this server is still waiting is dropped, not
    // queued.
    if (apiKey.isEmpty() || m_organizerRunningServers.contains(serverId))
        co_return;
    const QList<TmuxSession> sessions =
        m_sources.directory.sessionsByServerId().get().value(serverId);
    if (sessions.isEmpty())
        co_return;
    // From here on the removal at the end must be reached, or the server would get no further
    // runs; that is why the loop sits in a try that catches everything.
    m_organizerRunningServers.insert(serverId);
    const QPointer<SessionUpkeep> alive(this);
    const QStringList allowed = filingTargetNames();
    const WorkspaceListReading& list = m_sources.workspaces;
    QSet<SessionStateKey> inCatchAll =
        session_upkeep::filedInCatchAll(list.workspaces().get(), serverId);
    const QHash<SessionStateKey, QString>& tails = m_sources.statusSampling.recentScrollbackTails();
    int calls = 0;
    try {
        for (const TmuxSession& session : sessions) {
            if (calls >= session_upkeep::callsPerRun)
                break;
            if (session_upkeep::isStandingAssistant(session))
                continue;
            const SessionStateKey key{serverId, session.name, session.socketName};
            // Looked up afresh in each round, since the tails may change while a call is out.
            // Without a tail there is nothing to show the chat model.
            const auto tail = tails.constFind(key);
            if (tail == tails.cend())
                continue;
            const OrganizerVisit visit{key, session.currentCommand, *tail, apiKey, allowed};
            // Every test is a plain condition, so their order changes no outcome: the costly
            // count of the activity's characters comes last.
            const bool name = naming && wantsOrganizerName(visit, session);
            // Naming goes first: a session that wants both is only named in this visit and can be
            // filed in a later run.
            const bool file = !name && filing && wantsOrganizerFiling(visit, inCatchAll);
            if ((!name && !file) || !SessionOrganizer::hasEnoughActivity(*tail))
                continue;
            if (name)
                co_await organizerNameSession(visit);
            else
                co_await organizerFileSession(visit);
            ++calls;
            inCatchAll = session_upkeep::filedInCatchAll(list.workspaces().get(), serverId);
        }
    } catch (...) {
        // The upkeep went while a call or a rename was out.
    }
    if (alive)
        m_organizerRunningServers.remove(serverId);
}

// Applies when the agent is ready, hasn't yet been named by the organizer, shows a screen not
// asked about, has a generic label and takes a rename command. The lookups come first; identifying
// the agent, which strips the escape codes from the tail, comes last.
bool SessionUpkeep::wantsOrganizerName(const OrganizerVisit& visit,
                                       const TmuxSession& session) const {
    if (!isAgentReady(visit.key) || m_organizerNamedKeys.contains(visit.key))
        return false;
    if (session_upkeep::askedOnThisScreen(m_organizerNameFingerprints, visit.key, visit.activity))
        return false;
    return session_upkeep::isGenericLabel(
               m_sources.labels.displayLabel(session, visit.key.serverId), session.name) &&
           AgentProfile::identify(visit.currentCommand, std::nullopt,
                                  SessionStatus::stripANSI(visit.activity))
               .supportsRenameCommand;
}

// With no destination, three unclear attempts, a home outside the catch-all or an unchanged
// screen, no call is made. Unlike naming, this doesn't need a ready agent, since filing only moves
// an entry in the workspace list.
bool SessionUpkeep::wantsOrganizerFiling(const OrganizerVisit& visit,
                                         const QSet<SessionStateKey>& inCatchAll) const {
    return !visit.allowedWorkspaces.isEmpty() &&
           m_organizerFileUnclearCounts.value(visit.key, 0) < session_upkeep::unclearFilingLimit &&
           inCatchAll.contains(visit.key) &&
           !session_upkeep::askedOnThisScreen(m_organizerFileFingerprints, visit.key,
                                              visit.activity);
}

QCoro::Task<bool> SessionUpkeep::sendRenameCommand(const SessionStateKey& key, const QString& name,
                                                   const AgentProfile& profile) {
    return m_sources.delivery.sendRenameCommand(key.serverId, key.sessionName, key.socketName, name,
                                                profile);
}

QCoro::Task<void> SessionUpkeep::organizerNameSession(const OrganizerVisit& visit) {
    // Noted before the call, so after a failed or unusable reply the session isn't asked about
    // again until its tail changes.
    m_organizerNameFingerprints.insert(visit.key, qHash(visit.activity));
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
    // Asked again because the agent may have started working while the chat model was answering.
    if (!name || !isAgentReady(visit.key))
        co_return;
    const AgentProfile& profile = AgentProfile::identify(visit.currentCommand, std::nullopt,
                                                         SessionStatus::stripANSI(visit.activity));
    // Only a delivered name closes the matter for the organizer; after a failed delivery the
    // session becomes eligible again once its screen changes.
    if (co_await whileAlive(this, sendRenameCommand(visit.key, *name, profile)))
        m_organizerNamedKeys.insert(visit.key);
}

// One call, then either a move out of the catch-all or one more unclear attempt. No reply, an
// unreadable one, no matching workspace and a session moved in the meantime all count. The third
// such attempt brings the count from 2 to 3, and wantsOrganizerFiling then turns the session down.
QCoro::Task<void> SessionUpkeep::organizerFileSession(const OrganizerVisit& visit) {
    m_organizerFileFingerprints.insert(visit.key, qHash(visit.activity));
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
    const QList<Workspace>& workspaces = m_sources.workspaces.workspaces().get();
    const qsizetype home = session_upkeep::homeWorkspaceIndex(workspaces, visit.key);
    const std::optional<QUuid> to = target ? workspaceNamed(*target) : std::nullopt;
    if (!to || home < 0 || !isCatchAllWorkspace(workspaces[home].name)) {
        ++m_organizerFileUnclearCounts[visit.key];
        co_return;
    }
    m_sources.workspacesAsking.moveItemAcrossWorkspaces(visit.key.serverId, visit.key.sessionName,
                                                        visit.key.socketName, *to);
    m_organizerFileUnclearCounts.remove(visit.key);
}

// ---- Derived names ----

QCoro::Task<void> SessionUpkeep::reconcileDerivedSessionNames(QUuid serverId) {
    // Read again: the setting may have changed since the sweep started this run.
    if (!m_sources.preferences
             .switchValue(PreferencesReading::Switch::autoNameUnnamedSessionsEnabled)
             .get() ||
        m_reconcilingRenameServers.contains(serverId))
        co_return;
    const QList<TmuxSession> sessions =
        m_sources.directory.sessionsByServerId().get().value(serverId);
    if (sessions.isEmpty())
        co_return;
    m_reconcilingRenameServers.insert(serverId);
    QSet<SessionStateKey> listed;
    for (const TmuxSession& session : sessions)
        listed.insert({serverId, session.name, session.socketName});
    // Names delivered to sessions that are gone are forgotten, so a new session under the same
    // name and socket can be given one. Entries of other servers stay, since the list covers only
    // this one.
    m_reconciledRenameByKey.removeIf([&](QHash<SessionStateKey, QString>::iterator entry) {
        return entry.key().serverId == serverId && !listed.contains(entry.key());
    });

    const QPointer<SessionUpkeep> alive(this);
    try {
        for (const TmuxSession& session : sessions) {
            if (session_upkeep::isStandingAssistant(session))
                continue;
            const SessionStateKey key{serverId, session.name, session.socketName};
            if (!isAgentReady(key))
                continue;
            // An agent with a title of its own takes no name, whatever the label: the label is
            // worked out only when it matters. The name is found as if the agent could take it,
            // and the agent is identified only for a name not yet delivered: the same outcome,
            // at a fraction of the cost.
            const std::optional<QString> agentTitle =
                SessionLabelsReading::titleAcrossSocketSpellings(
                    m_sources.titles.liveSessionTitles().get(), key.serverId, key.sessionName,
                    key.socketName);
            if (agentTitle && !session_upkeep::agentTitleIsUnset(*agentTitle))
                continue;
            const std::optional<QString> name = SessionRenameReconciler::nameToPush(
                {.displayedName = m_sources.labels.displayLabel(session, serverId),
                 .agentLiveTitle = agentTitle,
                 .rawSessionName = session.name,
                 .supportsRename = true});
            // Once "Fix login" was delivered, a sweep that arrives at the same name sends nothing,
            // while "Fix logout" would be sent. A session without an entry reads as an empty
            // string.
            if (!name || m_reconciledRenameByKey.value(key) == *name)
                continue;
            const AgentProfile& profile = AgentProfile::identify(
                session.currentCommand, std::nullopt,
                SessionStatus::stripANSI(
                    m_sources.statusSampling.recentScrollbackTails().value(key)));
            if (!profile.supportsRenameCommand)
                continue;
            // Recorded only on success, so a failed delivery is tried again after a later sweep.
            if (co_await whileAlive(this, sendRenameCommand(key, *name, profile)))
                m_reconciledRenameByKey.insert(key, *name);
        }
    } catch (...) {
        // The upkeep went while a rename was out.
    }
    if (alive)
        m_reconcilingRenameServers.remove(serverId);
}

// ---- Bulk categorising ----

QHash<SessionStateKey, QString> SessionUpkeep::bulkScrollbacks(const QList<WorkspaceItem>& items,
                                                               const QUuid& serverId) const {
    const QHash<SessionStateKey, QString>& tails = m_sources.statusSampling.recentScrollbackTails();
    // Copies, so the texts hold still while calls are out and the sampling goes on. Sessions with
    // too little activity are left out, which makes the caller skip them without spending a call.
    QHash<SessionStateKey, QString> activities;
    for (const WorkspaceItem& item : items) {
        const SessionStateKey key{serverId, item.tmuxSessionName, item.socketName};
        if (const auto tail = tails.constFind(key);
            tail != tails.cend() && SessionOrganizer::hasEnoughActivity(*tail))
            activities.insert(key, *tail);
    }
    return activities;
}

// Asks about the sessions of one workspace, server by server, and moves those for which the reply
// yields a destination. Unlike the organizer, it isn't limited to the catch-all and neither reads
// nor updates the fingerprints and the unclear counts.
QCoro::Task<void> SessionUpkeep::autoCategorizeAllSessions(QUuid workspaceId) {
    const WorkspaceListReading& list = m_sources.workspaces;
    const QString apiKey = signedInKey();
    if (apiKey.isEmpty() || list.bulkCategorizingWorkspaceIds().get().contains(workspaceId))
        co_return;
    const QList<Workspace>& workspaces = list.workspaces().get();
    const auto found = std::find_if(workspaces.cbegin(), workspaces.cend(),
                                    [&](const Workspace& w) { return w.id == workspaceId; });
    if (found == workspaces.cend())
        co_return;
    // A copy, because the iterator into the live list may not outlast the first wait.
    const Workspace sorted = *found;
    const QStringList allowed = filingTargetNames();
    if (allowed.isEmpty())
        co_return;
    m_sources.workspacesAsking.noteCategorizing(workspaceId, true);

    const QPointer<SessionUpkeep> alive(this);
    int calls = 0;
    try {
        for (const auto& [serverId, items] : WorkspaceListReading::itemsByServer(sorted.items)) {
            const QHash<SessionStateKey, QString> activities = bulkScrollbacks(items, serverId);
            for (const WorkspaceItem& item : items) {
                if (calls >= session_upkeep::callsPerWorkspaceRun)
                    break;
                const SessionStateKey key{serverId, item.tmuxSessionName, item.socketName};
                // Holds a set only during a sweep over all workspaces. There it keeps a session
                // moved from an earlier workspace to a later one from being asked about again in
                // its new home.
                std::optional<QSet<SessionStateKey>>& handled = m_bulkSweepHandledKeys;
                const auto activity = activities.constFind(key);
                // The live list is consulted, not the copy: the user may have moved the session
                // while earlier calls were out.
                if ((handled && handled->contains(key)) || activity == activities.cend() ||
                    !session_upkeep::stillFiledIn(list.workspaces().get(), workspaceId, key))
                    continue;
                if (handled)
                    handled->insert(key);
                ++calls;
                co_await categorizeItem(sorted, allowed, key, *activity, apiKey);
            }
            if (calls >= session_upkeep::callsPerWorkspaceRun)
                break;
        }
    } catch (...) {
        // The upkeep went while a call was out.
    }
    if (alive)
        m_sources.workspacesAsking.noteCategorizing(workspaceId, false);
}

// Unlike organizerFileSession, this keeps no count of failures: without a usable destination the
// session stays put. The name of the workspace being sorted takes the place of the catch-all's
// when the reply is resolved.
QCoro::Task<void> SessionUpkeep::categorizeItem(const Workspace& sorted, const QStringList& allowed,
                                                const SessionStateKey& key, const QString& activity,
                                                const QString& apiKey) {
    const std::optional<QString> reply =
        co_await askOrganizerChat(SessionOrganizer::makeFilingRequest(activity, allowed), apiKey);
    if (!reply)
        co_return;
    std::optional<QString> target;
    try {
        target = SessionOrganizer::resolveFilingTarget(SessionOrganizer::parseFilingReply(*reply),
                                                       allowed, sorted.name);
    } catch (...) {
        co_return;
    }
    if (const std::optional<QUuid> to = target ? workspaceNamed(*target) : std::nullopt)
        m_sources.workspacesAsking.moveItemAcrossWorkspaces(key.serverId, key.sessionName,
                                                            key.socketName, *to);
}

QCoro::Task<void> SessionUpkeep::autoCategorizeAllWorkspaces() {
    const WorkspaceListReading& list = m_sources.workspaces;
    if (signedInKey().isEmpty() || list.isCategorizingAllWorkspaces().get())
        co_return;
    m_sources.workspacesAsking.noteCategorizingAll(true);
    // An empty set, not none: its presence is what turns on the bookkeeping in
    // autoCategorizeAllSessions.
    m_bulkSweepHandledKeys = QSet<SessionStateKey>();
    // The ids are gathered first, since the list may change while the sweep waits. A workspace
    // deleted in the meantime is not found when its turn comes and is passed over.
    QList<QUuid> ids;
    for (const Workspace& workspace : list.workspaces().get())
        ids.append(workspace.id);
    const QPointer<SessionUpkeep> alive(this);
    for (const QUuid& id : ids) {
        co_await autoCategorizeAllSessions(id);
        // The step swallows its own failures, so an upkeep that went shows only here; going on
        // would touch destroyed members.
        if (!alive)
            co_return;
    }
    m_bulkSweepHandledKeys.reset();
    m_sources.workspacesAsking.noteCategorizingAll(false);
}

// Closes shells with nothing in them, then refreshes the servers that had any. Reaching the limit
// is an ordinary end and the refreshes still follow; a cancellation skips those still to come.
QCoro::Task<void> SessionUpkeep::cleanUpContentlessSessions(QUuid workspaceId,
                                                            AppModelTaskScope scope) {
    const WorkspaceListReading& list = m_sources.workspaces;
    if (list.bulkCleaningWorkspaceIds().get().contains(workspaceId))
        co_return;
    const qsizetype index = list.workspaceIndex(workspaceId);
    if (index < 0)
        co_return;
    // Lives in this frame and is passed by reference, so the count and the touched servers add up
    // across servers. The items are those listed at the start.
    CleanUpRun run;
    run.groups = WorkspaceListReading::itemsByServer(list.workspaces().get().at(index).items);
    m_sources.workspacesAsking.noteCleaning(workspaceId, true);
    const QPointer<SessionUpkeep> alive(this);
    try {
        co_await cleanUpServers(run, scope);
        // The refresh is what takes the closed sessions off the lists and the workspace.
        for (const QUuid& serverId : run.touchedServers)
            co_await whileAlive(this, m_sources.discovery.refreshSessions(serverId, scope));
    } catch (...) {
        // Cancelled (or the upkeep went): the servers catch up at their next refresh.
    }
    if (alive)
        m_sources.workspacesAsking.noteCleaning(workspaceId, false);
}

QCoro::Task<void> SessionUpkeep::cleanUpServers(CleanUpRun& run, AppModelTaskScope scope) {
    for (const auto& group : run.groups) {
        const QUuid serverId = group.first;
        scope.cancellation().throwIfCancelled();
        const Server* saved = m_sources.savedServers.savedServer(serverId);
        if (!saved)
            continue;
        const Server server = *saved;
        const std::shared_ptr<SSHConnectionFactoryProviding> factory =
            m_sources.connections.backgroundConnectionFactory();
        std::shared_ptr<SSHConnection> connection;
        // A server that can't be reached is skipped and the others are still cleaned; a
        // cancellation ends the run.
        try {
            connection = co_await whileAlive(this, factory->connect(server));
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
        if (!connection)
            continue;
        // C++ forbids co_await inside a catch handler, so the failure is kept, the connection
        // closed and the failure then thrown on. The cancellation check sits inside the try
        // because the connection is already open.
        std::exception_ptr failure;
        bool withinLimit = true;
        try {
            scope.cancellation().throwIfCancelled();
            withinLimit = co_await cleanUpItems(connection, serverId, group.second, run, scope);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await whileAlive(this, connection->close());
        if (failure)
            std::rethrow_exception(failure);
        if (!withinLimit)
            co_return;
    }
}

// False tells the caller to stop altogether, true that this server's items are done. If the 60th
// shell is also the last item, the result is true, and the next server is given up at its first
// item.
QCoro::Task<bool> SessionUpkeep::cleanUpItems(std::shared_ptr<SSHConnection> connection,
                                              QUuid serverId, const QList<WorkspaceItem>& items,
                                              CleanUpRun& run, AppModelTaskScope scope) {
    const CancellationToken& cancellation = scope.cancellation();
    const TmuxService service(connection);
    for (const WorkspaceItem& item : items) {
        cancellation.throwIfCancelled();
        if (run.handled >= session_upkeep::cleanUpRunLimit)
            co_return false;
        const std::optional<QString> text =
            co_await whileAlive(this, session_upkeep::capture(service, item, cancellation));
        if (!text || !SessionStatus::isContentlessShell(*text))
            continue;
        cancellation.throwIfCancelled();
        if (!run.touchedServers.contains(serverId))
            run.touchedServers.append(serverId);
        co_await closeShell(connection, item, scope);
        ++run.handled;
    }
    co_return true;
}

// Sends exit keys at most twice. Before the second round the session must still exist and its
// history, read again, must still be that of an empty shell, so that work begun during the pause
// isn't closed.
QCoro::Task<void> SessionUpkeep::closeShell(std::shared_ptr<SSHConnection> connection,
                                            WorkspaceItem item, AppModelTaskScope scope) {
    const CancellationToken& cancellation = scope.cancellation();
    const TmuxService service(connection);
    co_await exitThenPause(connection, item, scope);
    if (!co_await whileAlive(this, session_upkeep::stillThere(service, item, cancellation)))
        co_return;
    cancellation.throwIfCancelled();
    const std::optional<QString> again =
        co_await whileAlive(this, session_upkeep::capture(service, item, cancellation));
    if (!again || !SessionStatus::isContentlessShell(*again))
        co_return;
    cancellation.throwIfCancelled();
    co_await exitThenPause(connection, item, scope);
}

QCoro::Task<void> SessionUpkeep::exitThenPause(std::shared_ptr<SSHConnection> connection,
                                               WorkspaceItem item, AppModelTaskScope scope) {
    // The pause gives the session time to end before it is asked about; without it, a shell on its
    // way out could count as still there.
    co_await whileAlive(this, m_sources.delivery.sendExitKeys(connection, item.tmuxSessionName,
                                                              item.socketName, scope));
    co_await whileAlive(
        this, m_sources.pause.sleep(session_upkeep::cleanUpExitPause, scope.cancellation()));
}

} // namespace pelicarte
