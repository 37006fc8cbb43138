#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/recovery/SessionRecovery.h"

#include <QPointer>
#include <QSet>
#include <QString>

namespace pelicarte {

// Holds one conversation's (or one terminal's) recovery for as long as it lives, so that a
// second recovery of it starts nothing: two agents resuming one conversation would write one
// transcript at once.
class RecoveryClaim {
public:
    enum class Kind { conversation, terminal };

    RecoveryClaim(SessionRecovery& recovery, Kind kind, QString key);
    ~RecoveryClaim();
    RecoveryClaim(const RecoveryClaim&) = delete;
    RecoveryClaim& operator=(const RecoveryClaim&) = delete;

    // False: another recovery of the same key holds it.
    bool held() const { return m_held; }

private:
    Published<QSet<QString>>& claimed() const;

    // The claim may outlive the recovery that holds the sets.
    QPointer<SessionRecovery> m_recovery;
    Kind m_kind;
    QString m_key;
    bool m_held = false;
};

} // namespace pelicarte
