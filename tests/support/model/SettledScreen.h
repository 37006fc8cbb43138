#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include <QDateTime>
#include <QString>

namespace pelicarte {
class Steering;
}

namespace pelicarte::testing {

// The automatic road as the samples drive it: the session's screen stays at a decision for the
// engine's settling time, so a session that steers (signed in, with a prompt) gets its request.
// now is the clock the steering reads.
void settleAtDecision(Steering& steering, QDateTime& now, const SessionStateKey& session,
                      const QString& screen);

} // namespace pelicarte::testing
