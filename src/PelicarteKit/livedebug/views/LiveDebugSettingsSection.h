#pragma once

#include <QFrame>

#include <optional>

class QLabel;
class QLayout;
class QPushButton;
class QProgressBar;

namespace pelicarte {

class CredentialGateReading;
class LiveDebugSessioning;
class LiveDebugSupportAsking;

// The settings card that turns Live Debug on and off: what support can and cannot see and a Start
// button while idle (naming the password only where the owner is asked for it); the pairing code,
// the time left and Stop while a session runs.
class LiveDebugSettingsSection final : public QFrame {
    Q_OBJECT

public:
    LiveDebugSettingsSection(LiveDebugSupportAsking& support,
                             const CredentialGateReading& credentialGate,
                             QWidget* parent = nullptr);

    // "Stops automatically in %d:%02d", negative seconds as 0:00.
    static QString timeRemainingText(qint64 seconds);

    bool isStarting() const { return m_isStarting; }
    const std::optional<QString>& startBlockedReason() const { return m_startBlockedReason; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeIdleContent();
    QWidget* makeActiveContent();
    QLayout* bullet(QWidget* parent, const QString& symbol, const QColor& color,
                    const QString& text);
    void start();
    void refresh();

    LiveDebugSupportAsking& m_support;
    const CredentialGateReading& m_credentialGate;
    LiveDebugSessioning& m_session;
    std::optional<QString> m_startBlockedReason;
    bool m_isStarting = false;
    QLabel* m_headerEye = nullptr;
    QWidget* m_idle = nullptr;
    QWidget* m_active = nullptr;
    QPushButton* m_start = nullptr;
    QProgressBar* m_spinner = nullptr;
    QWidget* m_reasonRow = nullptr;
    QLabel* m_reason = nullptr;
    QLabel* m_pairingCode = nullptr;
    QLabel* m_timeLeft = nullptr;
};

} // namespace pelicarte
