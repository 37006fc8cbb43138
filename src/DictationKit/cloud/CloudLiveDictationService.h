#pragma once

#include "DictationKit/backend/CloudDictationSession.h"
#include "DictationKit/backend/LiveDictationBackend.h"
#include "DictationKit/cloud/ReplayAudioBuffer.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QWebSocket;
class QNetworkRequest;

namespace dictation {

class CaptureSource;
class StreamClock;

// The cloud live backend: streams 16 kHz mono PCM to the speech service over a WebSocket and
// turns its transcript messages into chunks. A dropped connection reconnects with backoff and
// replays the audio the service may have missed; a stream that stops answering while the user
// speaks is reconnected (no first transcript) or failed (later). Lives on the owner's thread.
class CloudLiveDictationService : public QObject, public LiveDictationBackend {
    Q_OBJECT
public:
    struct Endpoint {
        std::optional<QString> sessionToken;
        std::optional<QString> apiKey;
        QUrl webSocketURL;
    };
    // What the service runs on: the microphone and the system clock unless replaced.
    struct Environment {
        std::unique_ptr<CaptureSource> capture;
        std::shared_ptr<StreamClock> clock;
    };

    static constexpr int maxReconnectAttempts = 12;
    static constexpr qint64 maxIncomingMessageBytes = 1024 * 1024;

    explicit CloudLiveDictationService(Endpoint endpoint, Environment environment = {},
                                       QObject* parent = nullptr);
    static Endpoint endpointOf(const CloudDictationSession& session);
    ~CloudLiveDictationService() override;

    // Throws DictationError or DomainError when capture cannot begin or the address would send
    // the credentials in the clear.
    void start(Callbacks callbacks) override;
    void setStatusHandler(std::function<void(const LiveBackendStatus&)> handler) override;
    void stop() override;

    // A tap on the converted audio, called on the owner's thread for every chunk.
    std::function<void(const QByteArray&)> audioObserver;

private:
    struct Outgoing {
        QByteArray bytes;
        bool isText = false;
        // A chunk of live audio, whose successful send ends a run of failed connections.
        bool isLive = false;
    };

    QNetworkRequest upgradeRequest() const;
    void openSocket();
    void dropSocket();
    void send(Outgoing frame);
    void write(const Outgoing& frame);
    void flushPending();
    void onConnected();

    void onCaptured(const QByteArray& pcm, float peak);
    void emitDiagnostic(float peak, bool force);
    void handleEnvelope(const QByteArray& bytes);
    void handleSocketError(QWebSocket* socket);
    void handleDisconnected(QWebSocket* socket);

    void handleSendError(const DomainError& error);
    void attemptReconnect(const DomainError& error);
    void reconnect();
    // On the new connection's opening: the buffered audio goes first, then live audio again.
    void finishReconnect();
    void replayBufferedAudio();
    void startStuckStreamWatchdog();
    void scheduleWatchdogCheck(int generation);
    void checkForStuckStream();
    void cancelWatchdog();
    void stopCapture();

    void fail(const DomainError& error);
    void complete();
    // Owner callbacks run from the event loop, so an owner may end the service inside one.
    void post(std::function<void()> callback);

    Endpoint endpoint_;
    std::unique_ptr<CaptureSource> capture_;
    std::shared_ptr<StreamClock> clock_;
    Callbacks callbacks_;
    std::function<void(const LiveBackendStatus&)> onStatus_;

    // The current connection (a child of this object), replaced on every reconnect.
    QWebSocket* socket_ = nullptr;
    // Frames written before the connection is open are dropped by the socket, so they wait here.
    QList<Outgoing> pending_;

    bool isRunning_ = false;
    bool didTerminate_ = false;
    bool hasSentAudio_ = false;
    qint64 sentBytes_ = 0;
    std::optional<QDateTime> lastDiagnosticEmit_;
    int reconnectAttempts_ = 0;
    std::optional<QDateTime> reconnectAttemptsWindowStart_;
    // From a drop until the new connection is open: audio is buffered, not sent.
    bool isReconnecting_ = false;
    // While the delay before a reconnect runs; errors then are ignored.
    bool reconnectPending_ = false;
    ReplayAudioBuffer replayBuffer_;
    std::optional<QDateTime> lastSpeechAt_;
    std::optional<QDateTime> lastTranscriptAt_;
    // A check of an older generation does nothing: that is how the watchdog is cancelled.
    int watchdogGeneration_ = 0;
};

} // namespace dictation
