#pragma once

#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/views/LiveDebugTransportMaking.h"

#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace pelicarte {

class DiagnosticLog;

// The application's one live-debug session with support: a fresh identifier, device token and
// pairing code per start, one connection to the relay, answers to support's read-only queries,
// proposed changes handed to the model, and an automatic stop when its time is up or the link
// is lost. Nothing reconnects by itself. GUI thread only.
class LiveDebugSession final : public LiveDebugSessioning {
    Q_OBJECT

public:
    // Where the session connects and what it runs on. Absent members get the build's relay
    // address, the standard transport and the shared log.
    struct Environment {
        std::optional<QString> relayAddress;
        std::shared_ptr<LiveDebugTransportMaking> transports;
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
        DiagnosticLog* log = nullptr;
        std::chrono::milliseconds countdownInterval{1000};
    };

    static constexpr std::chrono::seconds defaultSessionTTL{1800};

    LiveDebugSession(Callbacks callbacks, Environment environment);
    ~LiveDebugSession() override;

    // The upgrade request to the relay (60 s to finish the handshake, the token as
    // "X-Session-Token" and as the identity cookie) over a QWebSocket transport.
    static std::shared_ptr<LiveDebugTransport> standardTransport(const QUrl& url,
                                                                 const QString& sessionToken);
    // The relay address with the session's three query items, or nothing when the address is not
    // a secure WebSocket address (or a plain one to this computer).
    static std::optional<QUrl> deviceURL(const QString& relayAddress, const QString& sessionId,
                                         const QString& pairingCode, const QString& deviceToken);
    // byteCount random bytes in URL-safe base64 without padding.
    static QString randomToken(int byteCount);
    static QString randomSixDigitCode();

    void start(QString sessionToken) override;
    void stop() override;
    void sendMutationOutcome(const LiveDebugMutationOutcome& outcome) override;
    QString sessionId() const override { return m_sessionId; }

private:
    void startTimers();
    void cancelTimers();
    void tickCountdown();
    void expire();
    void handleRequestData(const QByteArray& bytes);
    void handleConnectionDrop();
    // Whether a frame's session and protocol version are this session's.
    bool belongsHere(const QString& session, qint64 version) const;
    void reset();
    void send(const QJsonObject& message);

    Callbacks m_callbacks;
    QString m_relayAddress;
    const std::shared_ptr<LiveDebugTransportMaking> m_transports;
    const Clock& m_clock;
    DiagnosticLog& m_log;
    std::chrono::milliseconds m_countdownInterval;
    QString m_sessionId;
    QString m_deviceToken;
    QString m_sessionToken;
    std::shared_ptr<LiveDebugTransport> m_transport;
    QTimer m_expiryTimer;
    QTimer m_countdownTimer;
    std::optional<QDateTime> m_expiresAt;
};

} // namespace pelicarte
