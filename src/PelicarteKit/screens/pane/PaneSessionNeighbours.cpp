/*
 * Forwards a session model's requests to the services around its pane. Calls to the gate and the
 * viewing record first check m_alive, which turns null when the sampling service is destroyed; the
 * log and the speaker are used unchecked and must outlive this object.
 */
#include "PelicarteKit/screens/pane/PaneSessionNeighbours.h"

#include "PelicarteKit/account/CredentialGateAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/SpeechPlayer.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"

namespace pelicarte {

PaneSessionNeighbours::PaneSessionNeighbours(CredentialGateAsking& gate,
                                             SessionViewingAsking& viewing,
                                             const StatusSamplingReading& alive, DiagnosticLog& log,
                                             SpeechPlayer& speech)
    : m_gate(gate), m_viewing(viewing), m_alive(&alive), m_log(log), m_speech(speech) {}

QCoro::Task<void> PaneSessionNeighbours::authorizeStoredCredentialAccess(Server server) {
    // Without the services this completes at once and without an error, so the caller carries on
    // as if authorised. The check comes before the wait and is not repeated after it.
    if (m_alive)
        co_await m_gate.authorizeStoredCredentialAccessBeforeConnection(std::move(server));
}

// Typing is dropped silently once the services are gone, as m_viewing would then be a dangling
// reference.
void PaneSessionNeighbours::noteUserTyped(const SessionIdentity& session) {
    if (m_alive)
        m_viewing.noteUserTyped(session.serverId, session.sessionName, session.socketName);
}

QCoro::Task<void>
PaneSessionNeighbours::recordDuplicateBarDiagnostic(DuplicateBarDiagnostic diagnostic) {
    co_await TerminalSessionModel::recordDuplicateBarDiagnostic(std::move(diagnostic), m_log);
}

void PaneSessionNeighbours::speak(const QString& line) {
    m_speech.speak(line);
}

void PaneSessionNeighbours::stopSpeaking() {
    m_speech.stop();
}

} // namespace pelicarte
