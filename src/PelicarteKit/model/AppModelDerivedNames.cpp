// Derived session names: after a server's sweep, the name a ready session is shown under is typed
// into its agent once, while the agent's own title is missing or only its default one.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionOrganizerMemory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/dispatch/SessionRenameReconciler.h"
#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QPointer>

namespace pelicarte {

namespace derived_names {

// Empty, or one of the titles agents give every conversation by default.
bool agentTitleIsUnset(const QString& title) {
    const QString trimmed = ScreenText::fullyTrimmed(title).toString();
    return trimmed.isEmpty() || SessionOrganizer::genericAgentTitles().contains(trimmed.toLower());
}

} // namespace derived_names

QCoro::Task<void> AppModel::reconcileDerivedSessionNames(QUuid serverId) {
    // Read again: the setting may have changed since the sweep started this run.
    if (!preferences().autoNameUnnamedSessionsEnabled.get() ||
        organizerMemory().reconcilingRenameServers.contains(serverId))
        co_return;
    const QList<TmuxSession> sessions = sessionDirectory().sessionsByServerId.get().value(serverId);
    if (sessions.isEmpty())
        co_return;
    organizerMemory().reconcilingRenameServers.insert(serverId);
    QSet<SessionStateKey> listed;
    for (const TmuxSession& session : sessions)
        listed.insert({serverId, session.name, session.socketName});
    organizerMemory().reconciledRenameByKey.removeIf(
        [&](QHash<SessionStateKey, QString>::iterator entry) {
            return entry.key().serverId == serverId && !listed.contains(entry.key());
        });

    const QPointer<AppModel> alive(this);
    try {
        for (const TmuxSession& session : sessions) {
            if (SessionOrganizerMemory::isStandingAssistant(session))
                continue;
            const SessionStateKey key{serverId, session.name, session.socketName};
            const auto state = statusSampling().sessionStates.get().constFind(key);
            if (state == statusSampling().sessionStates.get().cend() ||
                *state != AwaitingState::agentReady)
                continue;
            // An agent with a title of its own takes no name, whatever the label: the label is
            // worked out only when it matters. The name is found as if the agent could take it,
            // and the agent is identified only for a name not yet delivered: the same outcome,
            // at a fraction of the cost.
            const std::optional<QString> agentTitle =
                titleAcrossSocketSpellings(sessionTitles().liveSessionTitles.get(), serverId,
                                           session.name, session.socketName);
            if (agentTitle && !derived_names::agentTitleIsUnset(*agentTitle))
                continue;
            const std::optional<QString> name = SessionRenameReconciler::nameToPush(
                {.displayedName = displayLabel(session, serverId),
                 .agentLiveTitle = agentTitle,
                 .rawSessionName = session.name,
                 .supportsRename = true});
            if (!name || organizerMemory().reconciledRenameByKey.value(key) == *name)
                continue;
            const AgentProfile& profile = AgentProfile::identify(
                session.currentCommand, std::nullopt,
                SessionStatus::stripANSI(statusSampling().recentScrollbackTails().value(key)));
            if (!profile.supportsRenameCommand)
                continue;
            if (co_await whileAlive(this, agentDelivery().sendRenameCommand(serverId, session.name,
                                                                            session.socketName,
                                                                            *name, profile)))
                organizerMemory().reconciledRenameByKey.insert(key, *name);
        }
    } catch (...) {
        // The model went while a rename was out.
    }
    if (alive)
        organizerMemory().reconcilingRenameServers.remove(serverId);
}

} // namespace pelicarte
