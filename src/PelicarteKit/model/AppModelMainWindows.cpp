/*
 * Publishes requests to select a session as numbered intents and lets each number be claimed at
 * most once: a request takes the token after the last intent's, and a claim succeeds only above
 * the greatest token claimed so far.
 */
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/RemoteControlRequests.h"

namespace pelicarte {

void AppModel::requestRemoteControlSelect(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName,
                                          const std::optional<QString>& title) {
    const auto& previous = m_remoteControl->remoteControlSelectIntent.get();
    // Worked out before the set below, because previous refers to the published value that the set
    // replaces. The first token is 1.
    const qint64 token = previous ? previous->token + 1 : 1;
    m_remoteControl->remoteControlSelectIntent.set(
        RemoteControlSelectIntent{serverId, sessionName, socketName, title, token});
}

bool AppModel::claimRemoteControlOpen(qint64 token) {
    // After token 3 has been claimed, 3 and 2 are refused and 4 is accepted, so claiming a newer
    // request also retires the older ones.
    if (token <= m_remoteControl->greatestClaimedToken)
        return false;
    m_remoteControl->greatestClaimedToken = token;
    return true;
}

} // namespace pelicarte
