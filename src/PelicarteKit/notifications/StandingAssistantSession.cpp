/*
 * Recognises the standing assistant by session name and socket name together; a key's other fields
 * play no part.
 */
#include "PelicarteKit/notifications/StandingAssistantSession.h"

#include "PelicarteCore/model/SessionStateKey.h"

namespace pelicarte {

bool StandingAssistantSession::matches(const SessionStateKey& key) {
    return key.sessionName == QLatin1String(sessionName) &&
           key.socketName == QLatin1String(socketName);
}

} // namespace pelicarte
