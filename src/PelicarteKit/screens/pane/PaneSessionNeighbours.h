#pragma once

#include "PelicarteKit/screens/pane/TerminalSessionNeighbours.h"

#include <QPointer>

namespace pelicarte {

class CredentialGateAsking;
class DiagnosticLog;
class SessionViewingAsking;
class SpeechPlayer;
class StatusSamplingReading;

// A pane's session model's neighbours as the pane has them: the model's credential gate and
// viewing record, the pane's log and the process's speaker. The services may go before the pane;
// once they have, nothing is asked or told of them.
class PaneSessionNeighbours final : public TerminalSessionNeighbours {
public:
    // alive: one of the services, which go together.
    PaneSessionNeighbours(CredentialGateAsking& gate, SessionViewingAsking& viewing,
                          const StatusSamplingReading& alive, DiagnosticLog& log,
                          SpeechPlayer& speech);

    QCoro::Task<void> authorizeStoredCredentialAccess(Server server) override;
    void noteUserTyped(const SessionIdentity& session) override;
    QCoro::Task<void> recordDuplicateBarDiagnostic(DuplicateBarDiagnostic diagnostic) override;
    void speak(const QString& line) override;
    void stopSpeaking() override;

private:
    CredentialGateAsking& m_gate;
    SessionViewingAsking& m_viewing;
    QPointer<const StatusSamplingReading> m_alive;
    DiagnosticLog& m_log;
    SpeechPlayer& m_speech;
};

} // namespace pelicarte
