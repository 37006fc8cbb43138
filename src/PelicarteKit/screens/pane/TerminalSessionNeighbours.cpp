/*
 * Gives the base class its do-nothing behaviour: both coroutines finish without waiting, so a
 * start that awaits them goes straight on, and nobody() hands out one shared instance.
 */
#include "PelicarteKit/screens/pane/TerminalSessionNeighbours.h"

namespace pelicarte {

TerminalSessionNeighbours& TerminalSessionNeighbours::nobody() {
    static TerminalSessionNeighbours none;
    return none;
}

QCoro::Task<void> TerminalSessionNeighbours::authorizeStoredCredentialAccess(Server) {
    co_return;
}

void TerminalSessionNeighbours::noteUserTyped(const SessionIdentity&) {}

QCoro::Task<void> TerminalSessionNeighbours::recordDuplicateBarDiagnostic(DuplicateBarDiagnostic) {
    co_return;
}

void TerminalSessionNeighbours::speak(const QString&) {}

void TerminalSessionNeighbours::stopSpeaking() {}

} // namespace pelicarte
