#pragma once

#include "PelicarteKit/screens/settings/SettingsPage.h"

#include "PelicarteCore/diagnostics/DiagnosticEntry.h"

#include <chrono>
#include <variant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class CredentialGateAsking;
class CredentialGateReading;
class DiagnosticEntries;
class DiagnosticLog;
class DiagnosticLogView;
class DiagnosticsAsking;
class LiveDebugSupportAsking;
class SettingsCard;
class TelemetryReporter;

// The Diagnostics tab: the Live Debug card, the diagnostic log with copy, refresh and clear, the
// problem report to Norvanta after the owner confirms, and the error-report switch. The log is
// read when the tab comes into view and on Refresh and Clear, not followed live.
class DiagnosticsTab final : public SettingsPage {
    Q_OBJECT

public:
    // Absent members take the shared log and the shared reporter. The owner confirms a report
    // through the gate.
    struct Environment {
        DiagnosticLog* log = nullptr;
        TelemetryReporter* telemetry = nullptr;
        std::chrono::milliseconds copiedFor{1500};
    };

    struct Idle {};
    struct Sending {};
    struct Sent {
        QString reference;
    };
    struct Failed {
        QString message;
    };
    using SendState = std::variant<Idle, Sending, Sent, Failed>;

    DiagnosticsTab(DiagnosticsAsking& diagnostics, const CredentialGateReading& credentialGate,
                   CredentialGateAsking& credentialGateAsking,
                   LiveDebugSupportAsking& liveDebugSupport, Environment environment,
                   QWidget* parent = nullptr);

    const QList<DiagnosticEntry>& entries() const { return m_entries; }
    DiagnosticLogView& logList() const { return *m_list; }
    const SendState& sendState() const { return m_sendState; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsCard* makeActionsCard();
    SettingsCard* makeReportCard();
    SettingsCard* makeTelemetryCard();
    SettingsCard* makeLogCard();
    void reload();
    void showEntries();
    void copyAll();
    void markCopied(bool copied);
    void send();
    void showSendState();

    DiagnosticsAsking& m_diagnostics;
    const CredentialGateReading& m_credentialGate;
    CredentialGateAsking& m_credentialGateAsking;
    DiagnosticLog& m_log;
    TelemetryReporter& m_telemetry;
    std::chrono::milliseconds m_copiedFor;
    QList<DiagnosticEntry> m_entries;
    SendState m_sendState;
    QPushButton* m_copy = nullptr;
    QPushButton* m_clear = nullptr;
    QLineEdit* m_note = nullptr;
    QPushButton* m_send = nullptr;
    QProgressBar* m_sending = nullptr;
    QLabel* m_statusSymbol = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_telemetrySwitch = nullptr;
    QLabel* m_empty = nullptr;
    DiagnosticEntries* m_rows = nullptr;
    DiagnosticLogView* m_list = nullptr;
};

} // namespace pelicarte
