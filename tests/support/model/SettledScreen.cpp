/*
 * Offers the same decision screen twice, moving the caller's clock six seconds on in between, so
 * the second look finds it unchanged.
 */
#include "support/model/SettledScreen.h"

#include "PelicarteKit/steering/Steering.h"

namespace pelicarte::testing {

void settleAtDecision(Steering& steering, QDateTime& now, const SessionStateKey& session,
                      const QString& screen) {
    steering.considerSteering(session, AwaitingState::agentAwaitingDecision, screen);
    now = now.addSecs(6);
    steering.considerSteering(session, AwaitingState::agentAwaitingDecision, screen);
}

} // namespace pelicarte::testing
