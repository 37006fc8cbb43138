// Reply composing, shared between the windows of one session.
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionWindows.h"

namespace pelicarte {

void AppModel::noteReplyComposing(const QString& paneIdentity, bool hasText) {
    setMembership(sessionWindows().sessionsComposingReply, paneIdentity, hasText);
}

bool AppModel::isComposingReply(const QString& paneIdentity) const {
    return sessionWindows().sessionsComposingReply.get().contains(paneIdentity);
}

} // namespace pelicarte
