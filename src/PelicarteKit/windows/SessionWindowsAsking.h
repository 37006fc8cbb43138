#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What other features tell the session windows: the session on screen, a reply box that holds
// text or no longer does, and the focus game's order.
class SessionWindowsAsking {
public:
    virtual void noteCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) = 0;
    virtual void clearCurrentlyViewing() = 0;
    virtual void noteComposingReply(const QString& paneIdentity, bool composing) = 0;
    virtual void noteFocusOrder(const QList<SessionRef>& order) = 0;

protected:
    ~SessionWindowsAsking() = default;
};

} // namespace pelicarte
