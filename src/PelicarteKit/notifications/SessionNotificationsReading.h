#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include <QObject>

namespace pelicarte {

// What the session notices tell those that follow them: an agent's exit told, and whether a
// session is on screen, where no notice is raised.
class SessionNotificationsReading : public QObject {
    Q_OBJECT

public:
    // Whether the session is on screen: viewed in a pane, popped out or in an open window.
    virtual bool isAttachedToFocusedSession(const SessionStateKey& key) const = 0;

Q_SIGNALS:
    // An agent's exit was told: the automatic resume may type it back in.
    void agentExitNoticed(const SessionStateKey& key);

protected:
    SessionNotificationsReading() = default;
};

} // namespace pelicarte
