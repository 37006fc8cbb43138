/*
 * Streams captured audio to a speech service over a WebSocket and hands transcripts, levels and
 * the session's end back to the owner through queued calls. Audio flows from onCaptured through
 * send to write; replies arrive in handleEnvelope. While the session runs, lost connections and a
 * missing first transcript meet in handleSendError, which either schedules a new socket or gives
 * up through fail. Sessions end in fail or complete, and didTerminate_ lets just the first of them
 * report. The handlers share their state without locks, so they must run on this object's thread.
 */
#include "DictationKit/cloud/CloudLiveDictationService.h"

#include "DictationKit/audio/AudioCapture.h"
#include "DictationKit/backend/DictationDecisions.h"
#include "DictationKit/cloud/SocketErrorText.h"
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/log/DictationLogging.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QWebSocket>

#include <cmath>

namespace dictation {
namespace {

using namespace std::chrono_literals;

// Reconnect attempts are counted within this span, measured from the first attempt of a run;
// handleSendError starts a new count once it has passed.
constexpr auto reconnectWindow = 30s;
constexpr auto watchdogPeriod = 5s;
constexpr auto noAudioLimit = 3s;
constexpr auto closeAfterStop = 500ms;
// A chunk whose peak reaches this level counts as speech for the watchdog: 0.02 does, 0.019 does
// not.
constexpr float speechPeak = 0.02f;
constexpr qint64 diagnosticIntervalMs = 200;
constexpr double transcriptTimeout = 180;
constexpr double firstTranscriptTimeout = 15;
const QByteArray stopMessage = R"({"type":"stop"})";

DomainError streamError(int code, const QString& text) {
    return {QStringLiteral("Dictation"), code, text};
}

std::chrono::milliseconds reconnectDelay(int attempt) {
    // Attempts count from 1 and the wait doubles until the cap: attempt 1 waits 100 ms, attempt 2
    // 200 ms, attempt 5 1600 ms, and attempt 6 would wait 3200 ms but is held to 2000 ms.
    const double seconds = std::min(0.1 * std::pow(2.0, std::min(attempt - 1, 6)), 2.0);
    return std::chrono::milliseconds(qint64(std::lround(seconds * 1000)));
}

// Credentials travel only over TLS; plain ws is for this machine alone.
bool keepsCredentialsPrivate(const QUrl& url) {
    if (url.scheme() == u"wss")
        return true;
    if (url.scheme() != u"ws")
        return false;
    const QHostAddress host(url.host());
    return host.isLoopback();
}

// The address as logged: no user info, query or fragment.
QString loggableAddress(const QUrl& url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace

CloudLiveDictationService::CloudLiveDictationService(Endpoint endpoint, Environment environment,
                                                     QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), capture_(std::move(environment.capture)),
      clock_(std::move(environment.clock)) {
    if (!capture_)
        capture_ = std::make_unique<AudioCapture>();
    if (!clock_)
        clock_ = std::make_shared<SystemStreamClock>();
    // Chunks emitted on another thread arrive here as queued events, which stopCapture relies on
    // to collect the last ones.
    connect(capture_.get(), &CaptureSource::captured, this, &CloudLiveDictationService::onCaptured);
}

CloudLiveDictationService::Endpoint
CloudLiveDictationService::endpointOf(const CloudDictationSession& session) {
    return {session.sessionToken(), session.apiKey(), session.webSocketURL()};
}

CloudLiveDictationService::~CloudLiveDictationService() {
    // Destruction stops the microphone but reports nothing to the owner; timers and queued
    // callbacks bound to this object die with it.
    if (capture_->isRunning())
        capture_->stop();
}

void CloudLiveDictationService::start(Callbacks callbacks) {
    // The address is checked before anything is stored or opened, so a refused address leaves no
    // socket and no capture behind.
    if (!keepsCredentialsPrivate(endpoint_.webSocketURL))
        throw streamError(0, QStringLiteral("The speech service address must use wss."));
    callbacks_ = std::move(callbacks);
    // The connection opens while capture starts; chunks that arrive before it is ready wait in
    // pending_.
    openSocket();
    emitDiagnostic(0, true);
    try {
        capture_->start();
    } catch (...) {
        // Without capture there is no session, so the socket just opened is taken down before the
        // exception reaches the caller.
        dropSocket();
        throw;
    }
    qCInfo(dictationLog) << "[Dictation] Audio capture started";
    // One check, 3 seconds after the start: any non-empty chunk by then satisfies it, even one
    // still waiting for the connection.
    clock_->after(noAudioLimit, this, [this] {
        if (isRunning_ && !hasSentAudio_)
            fail(streamError(-1, QStringLiteral("Microphone is open but no audio is reaching the "
                                                "speech service. Check your input device in "
                                                "your sound settings.")));
    });
    isRunning_ = true;
    startStuckStreamWatchdog();
    DictationDiagnosticLog::log(QStringLiteral("cloud_session_start"),
                                {{QStringLiteral("url"), loggableAddress(endpoint_.webSocketURL)}});
}

void CloudLiveDictationService::setStatusHandler(
    std::function<void(const LiveBackendStatus&)> handler) {
    onStatus_ = std::move(handler);
}

void CloudLiveDictationService::stop() {
    if (!isRunning_)
        return;
    // Cleared before capture stops, so that a connection error from here on no longer starts a
    // reconnect and a disconnect completes the session.
    isRunning_ = false;
    cancelWatchdog();
    stopCapture();
    DictationDiagnosticLog::log(QStringLiteral("cloud_client_msg"),
                                {{QStringLiteral("text"), QString::fromUtf8(stopMessage)}});
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
        // Stopped during a reconnect delay or before the connection opened: no server end
        // would ever come to finish the session.
        dropSocket();
        complete();
        return;
    }
    // Goes out after stopCapture has handed over the last audio, so the service gets every
    // captured chunk before the stop message.
    send({stopMessage, true, false});
    // The service has this long to deliver its last transcripts and a closing message. If none
    // comes, closing the socket leads to handleDisconnected, which completes the session.
    clock_->after(closeAfterStop, this, [this] {
        if (socket_)
            socket_->close(QWebSocketProtocol::CloseCodeGoingAway);
    });
}

QNetworkRequest CloudLiveDictationService::upgradeRequest() const {
    QNetworkRequest request(endpoint_.webSocketURL);
    request.setTransferTimeout(60'000);
    // A non-empty API key wins over a session token, and an empty value counts as absent. With
    // neither, the request carries no credentials.
    if (endpoint_.apiKey && !endpoint_.apiKey->isEmpty()) {
        request.setRawHeader("X-API-Key", endpoint_.apiKey->toUtf8());
    } else if (endpoint_.sessionToken && !endpoint_.sessionToken->isEmpty()) {
        request.setRawHeader("X-Session-Token", endpoint_.sessionToken->toUtf8());
        request.setRawHeader("Cookie", "norvanta_session=" + endpoint_.sessionToken->toUtf8());
    }
    return request;
}

void CloudLiveDictationService::openSocket() {
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A message above the limit makes the socket close with CloseCodeTooMuchData, which
    // handleDisconnected logs.
    socket_->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    socket_->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    QWebSocket* socket = socket_;
    connect(socket, &QWebSocket::connected, this, &CloudLiveDictationService::onConnected);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& message) { handleEnvelope(message.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            &CloudLiveDictationService::handleEnvelope);
    // The lambdas keep the pointer of their own socket, so the handlers can tell a signal of a
    // replaced connection from one of the current connection.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket] { handleSocketError(socket); });
    connect(socket, &QWebSocket::disconnected, this,
            [this, socket] { handleDisconnected(socket); });
    socket->open(upgradeRequest());
}

void CloudLiveDictationService::dropSocket() {
    if (!socket_)
        return;
    // socket_ is cleared and the signals are disconnected before abort, because abort would
    // otherwise report a disconnect and set off another reconnect or a completion. Deletion is
    // deferred, as this may run inside one of the old socket's own signals.
    QWebSocket* old = std::exchange(socket_, nullptr);
    // Waiting frames go with their connection; a reconnect sends from the replay buffer instead.
    pending_.clear();
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

// Writes at once when connected, queues while the connection is opening, and discards the frame
// when there is no socket.
void CloudLiveDictationService::send(Outgoing frame) {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        write(frame);
    else if (socket_)
        pending_.append(std::move(frame));
}

void CloudLiveDictationService::write(const Outgoing& frame) {
    const qint64 written = frame.isText ? socket_->sendTextMessage(QString::fromUtf8(frame.bytes))
                                        : socket_->sendBinaryMessage(frame.bytes);
    // A run of attempts ends only when live audio is accepted in full. An opened connection or
    // replayed audio is not enough, so a service that accepts and soon drops connections still
    // uses up the attempts.
    if (frame.isLive && written == frame.bytes.size() && reconnectAttempts_ >= 1) {
        reconnectAttempts_ = 0;
        reconnectAttemptsWindowStart_.reset();
    }
}

void CloudLiveDictationService::onConnected() {
    // The replay comes before the waiting frames, so that older audio reaches the service first.
    if (isReconnecting_)
        finishReconnect();
    flushPending();
}

void CloudLiveDictationService::flushPending() {
    // The list is taken out before writing, since a failing write can drop the socket and clear
    // pending_ during the loop; the check inside stops the loop in that case.
    const QList<Outgoing> frames = std::exchange(pending_, {});
    for (const Outgoing& frame : frames) {
        if (!socket_)
            return;
        write(frame);
    }
}

void CloudLiveDictationService::onCaptured(const QByteArray& pcm, float peak) {
    const QDateTime now = clock_->now();
    // Counts converted audio, not delivered audio: chunks buffered during an outage are included.
    sentBytes_ += pcm.size();
    if (!pcm.isEmpty() && audioObserver)
        audioObserver(pcm);
    if (peak >= speechPeak)
        lastSpeechAt_ = now;
    // Comes before the empty check, so the level is reported even for a buffer that yielded no
    // audio.
    emitDiagnostic(peak, false);
    if (pcm.isEmpty())
        return;
    hasSentAudio_ = true;
    // Every chunk is kept for replay, also while connected, because a chunk written just before a
    // drop may never have arrived.
    replayBuffer_.append(pcm, now, isReconnecting_);
    if (!isReconnecting_)
        send({pcm, false, true});
}

void CloudLiveDictationService::emitDiagnostic(float peak, bool force) {
    const QDateTime now = clock_->now();
    // Reports are at least 200 ms apart unless forced: after one at 0 ms, a call at 150 ms is
    // skipped and one at 200 ms passes. A skipped call leaves the stored time alone, so frequent
    // calls cannot hold reports back.
    if (!force && lastDiagnosticEmit_ && lastDiagnosticEmit_->msecsTo(now) < diagnosticIntervalMs)
        return;
    lastDiagnosticEmit_ = now;
    if (callbacks_.onDiagnostic)
        post([this, diagnostic = LiveAudioDiagnostic{peak, sentBytes_}] {
            callbacks_.onDiagnostic(diagnostic);
        });
}

void CloudLiveDictationService::handleEnvelope(const QByteArray& bytes) {
    // Only a finished session ignores messages. After stop() they are still handled, which lets
    // the last transcripts through.
    if (didTerminate_)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        DictationDiagnosticLog::log(QStringLiteral("cloud_server_msg_unparseable"),
                                    {{QStringLiteral("bytes"), bytes.size()}});
        return;
    }
    const QJsonObject message = document.object();
    DictationDiagnosticLog::log(QStringLiteral("cloud_server_msg"), message);
    const QString type = message.value(u"type").toString();
    if (type == u"transcript") {
        const QJsonValue text = message.value(u"text");
        // An empty transcript does not count as an answer: it leaves lastTranscriptAt_ alone, so
        // the watchdog does not take it for progress.
        if (!text.isString() || text.toString().isEmpty())
            return;
        lastTranscriptAt_ = clock_->now();
        const LiveTranscriptChunk chunk{text.toString(), message.value(u"is_final").toBool(false),
                                        message.value(u"speech_final").toBool(false), false};
        if (callbacks_.onChunk)
            post([this, chunk] { callbacks_.onChunk(chunk); });
    } else if (type == u"error") {
        const QJsonValue text = message.value(u"message");
        // An error the service reports itself ends the session at once, with no reconnect.
        fail(streamError(-2, text.isString() ? text.toString() : QStringLiteral("stream error")));
    } else if (type == u"closed") {
        complete();
    }
}

void CloudLiveDictationService::handleSocketError(QWebSocket* socket) {
    if (socket != socket_)
        return;
    // The error is put into the words of socketErrorText, because mapDictationStreamError later
    // receives this text if the attempts run out.
    handleSendError({QStringLiteral("QAbstractSocket"), int(socket->error()),
                     socketErrorText(socket->error(), socket->errorString())});
}

void CloudLiveDictationService::handleDisconnected(QWebSocket* socket) {
    if (socket != socket_)
        return;
    // The size of the refused message is not known here, so the log gets the smallest size over
    // the limit, 1048577.
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        DictationDiagnosticLog::log(QStringLiteral("cloud_server_msg_unparseable"),
                                    {{QStringLiteral("bytes"), maxIncomingMessageBytes + 1}});
    // A disconnect nobody asked for is treated as a failure and may reconnect; after stop() it is
    // the expected end.
    if (isRunning_ && !didTerminate_) {
        handleSendError(streamError(-6, QStringLiteral("Server closed the connection (%1 %2)")
                                            .arg(int(socket->closeCode()))
                                            .arg(socket->closeReason())));
        return;
    }
    complete();
}

void CloudLiveDictationService::handleSendError(const DomainError& error) {
    // One drop can raise several errors; ignoring those during the delay keeps it to one attempt.
    // Once reconnect() has run, a failure of the new socket counts again.
    if (!isRunning_ || didTerminate_ || reconnectPending_)
        return;
    const QDateTime now = clock_->now();
    if (reconnectAttemptsWindowStart_ && reconnectAttemptsWindowStart_->msecsTo(now) >
                                             std::chrono::milliseconds(reconnectWindow).count()) {
        reconnectAttempts_ = 0;
        reconnectAttemptsWindowStart_.reset();
    }
    // Twelve attempts may be made within a window; the next error in it ends the session with that
    // error.
    if (reconnectAttempts_ >= maxReconnectAttempts)
        fail(error);
    else
        attemptReconnect(error);
}

void CloudLiveDictationService::attemptReconnect(const DomainError& error) {
    ++reconnectAttempts_;
    if (!reconnectAttemptsWindowStart_)
        reconnectAttemptsWindowStart_ = clock_->now();
    // From here onCaptured only buffers, and the watchdog pauses until finishReconnect.
    isReconnecting_ = true;
    const auto delay = reconnectDelay(reconnectAttempts_);
    qCInfo(dictationLog).noquote()
        << QStringLiteral("[Dictation] WebSocket dropped (%1); reconnecting attempt %2/%3 in %4ms")
               .arg(error.description)
               .arg(reconnectAttempts_)
               .arg(maxReconnectAttempts)
               .arg(delay.count());
    DictationDiagnosticLog::log(QStringLiteral("cloud_reconnect_start"),
                                {{QStringLiteral("attempt"), reconnectAttempts_},
                                 {QStringLiteral("max"), maxReconnectAttempts},
                                 {QStringLiteral("delay_ms"), qint64(delay.count())},
                                 {QStringLiteral("raw_error"), error.description}});
    if (onStatus_) {
        const LiveBackendStatus notice{LiveBackendStatus::Kind::reconnecting, reconnectAttempts_,
                                       maxReconnectAttempts, QStringLiteral("Reconnecting…")};
        post([this, notice] {
            // Checked again because the owner may have replaced the handler between posting and
            // running.
            if (onStatus_)
                onStatus_(notice);
        });
    }
    dropSocket();
    reconnectPending_ = true;
    clock_->after(delay, this, [this] { reconnect(); });
}

void CloudLiveDictationService::reconnect() {
    reconnectPending_ = false;
    // A stop or failure during the delay cancels the reconnect.
    if (!isRunning_ || didTerminate_)
        return;
    openSocket();
}

void CloudLiveDictationService::finishReconnect() {
    // Counted first, as the replay empties the buffer.
    const qsizetype replayed = replayBuffer_.frames.size();
    replayBufferedAudio();
    // The new connection is judged afresh: old speech must not count against it, and with no
    // transcript yet the shorter first-transcript limit applies again.
    lastTranscriptAt_.reset();
    lastSpeechAt_.reset();
    isReconnecting_ = false;
    DictationDiagnosticLog::log(QStringLiteral("cloud_reconnect_done"),
                                {{QStringLiteral("attempt"), reconnectAttempts_},
                                 {QStringLiteral("replayed_frames"), qint64(replayed)}});
    post([this] {
        if (onStatus_)
            onStatus_({LiveBackendStatus::Kind::reconnected, 0, 0, QStringLiteral("Reconnected.")});
    });
}

void CloudLiveDictationService::replayBufferedAudio() {
    if (!socket_)
        return;
    const QList<ReplayAudioBuffer::Frame> frames = std::exchange(replayBuffer_.frames, {});
    const bool dropped = std::exchange(replayBuffer_.droppedDuringGap, false);
    if (dropped) {
        DictationDiagnosticLog::log(QStringLiteral("cloud_gap_buffer_capped"),
                                    {{QStringLiteral("max_gap_seconds"), replayBuffer_.maxGap}});
        qCInfo(dictationLog).noquote()
            << QStringLiteral("[Dictation] Outage exceeded %1s buffer cap — some audio during the "
                              "gap was dropped")
                   .arg(replayBuffer_.maxGap);
    }
    // Marked as not live, so replaying does not reset the attempt count in write.
    for (const ReplayAudioBuffer::Frame& frame : frames)
        send({frame.data, false, false});
}

void CloudLiveDictationService::startStuckStreamWatchdog() {
    scheduleWatchdogCheck(++watchdogGeneration_);
}

void CloudLiveDictationService::scheduleWatchdogCheck(int generation) {
    clock_->after(watchdogPeriod, this, [this, generation] {
        // A timer cannot be withdrawn, so each check carries the generation it was scheduled under
        // and quits if that has moved on. The second comparison is needed because the check itself
        // may end the session.
        if (generation != watchdogGeneration_)
            return;
        checkForStuckStream();
        if (generation == watchdogGeneration_)
            scheduleWatchdogCheck(generation);
    });
}

void CloudLiveDictationService::cancelWatchdog() {
    ++watchdogGeneration_;
}

void CloudLiveDictationService::checkForStuckStream() {
    if (!isRunning_ || didTerminate_ || isReconnecting_)
        return;
    const QDateTime now = clock_->now();
    if (!shouldFireStuckStreamWatchdog({.lastSpeechAt = lastSpeechAt_,
                                        .lastTranscriptAt = lastTranscriptAt_,
                                        .now = now,
                                        .timeout = transcriptTimeout,
                                        .firstTranscriptTimeout = firstTranscriptTimeout}))
        return;
    // A true decision must imply a recorded speech time, as the gap is measured from it.
    const qint64 gap = lastSpeechAt_->secsTo(now);
    if (!lastTranscriptAt_) {
        DictationDiagnosticLog::log(QStringLiteral("cloud_stall_pre_first"),
                                    {{QStringLiteral("gap_seconds"), gap}});
        qCInfo(dictationLog).noquote()
            << QStringLiteral("[Dictation] No first transcript after %1s — triggering reconnect")
                   .arg(gap);
        // A connection that has never answered may be a bad one, so it is replaced; one that
        // answered and then fell silent fails below.
        handleSendError(streamError(-7, QStringLiteral("No transcripts since connection opened")));
        return;
    }
    qCInfo(dictationLog).noquote()
        << QStringLiteral("[Dictation] Stuck-stream watchdog: speech %1s ago with no transcripts")
               .arg(gap);
    fail(streamError(-4, QStringLiteral("No transcripts received in 3 minutes — connection "
                                        "stalled. Tap the shortcut to start dictation again.")));
}

void CloudLiveDictationService::stopCapture() {
    if (!capture_ || !capture_->isRunning())
        return;
    capture_->stop();
    // Buffers captured before the stop are already queued to us: hand them over now, so that
    // the last words go out before anything that follows.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CloudLiveDictationService::fail(const DomainError& error) {
    if (didTerminate_)
        return;
    // Set before capture stops, because stopCapture delivers queued events and none of them may
    // end the session a second time.
    didTerminate_ = true;
    isRunning_ = false;
    cancelWatchdog();
    stopCapture();
    dropSocket();
    const DomainError mapped =
        mapDictationStreamError(error, DictationDiagnosticLog::subdirectoryName);
    DictationDiagnosticLog::log(QStringLiteral("cloud_error"),
                                {{QStringLiteral("raw"), error.description},
                                 {QStringLiteral("mapped"), mapped.description},
                                 {QStringLiteral("sent_bytes"), sentBytes_}});
    if (callbacks_.onError)
        post([this, mapped] { callbacks_.onError(mapped); });
}

void CloudLiveDictationService::complete() {
    if (didTerminate_)
        return;
    didTerminate_ = true;
    // The socket is left open here; after stop() the delayed close takes care of it.
    isRunning_ = false;
    cancelWatchdog();
    stopCapture();
    DictationDiagnosticLog::log(QStringLiteral("cloud_session_end"),
                                {{QStringLiteral("sent_bytes"), sentBytes_}});
    if (callbacks_.onComplete)
        post([this] { callbacks_.onComplete(); });
}

void CloudLiveDictationService::post(std::function<void()> callback) {
    // Queued even when called on the same thread, so the caller's state changes are finished
    // before the owner's code runs.
    QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

} // namespace dictation
