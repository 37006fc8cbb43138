#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/DetachedSessions.h"

#include <QPointer>
#include <QSet>
#include <QString>

namespace pelicarte {

// Holds one conversation's (or one terminal's) recovery for as long as it lives, so that a
// second recovery of it starts nothing: two agents resuming one conversation would write one
// transcript at once.
class RecoveryClaim {
public:
    using Set = Published<QSet<QString>> DetachedSessions::*;

    RecoveryClaim(DetachedSessions& sessions, Set set, QString key);
    ~RecoveryClaim();
    RecoveryClaim(const RecoveryClaim&) = delete;
    RecoveryClaim& operator=(const RecoveryClaim&) = delete;

    // False: another recovery of the same key holds it.
    bool held() const { return m_held; }

private:
    // The holder goes with the model that owns it.
    QPointer<QObject> m_owner;
    DetachedSessions& m_sessions;
    Set m_set;
    QString m_key;
    bool m_held = false;
};

} // namespace pelicarte
