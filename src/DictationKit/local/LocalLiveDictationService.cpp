/*
 * Runs one live dictation session by joining a capture source, a recogniser and the owner's
 * callbacks. Captured buffers go to the recogniser and are also measured for levels and pauses;
 * transcripts, pause marks and failures come back as signals and leave through the callbacks. A
 * final transcript or a failure leads to terminate(), whose flag is not cleared again, so later
 * buffers and signals are ignored.
 */
#include "DictationKit/local/LocalLiveDictationService.h"

#include "DictationKit/audio/AudioCapture.h"
#include "DictationKit/audio/PcmConverter.h"
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"

#include <QAudioFormat>

namespace dictation {

LocalLiveDictationService::LocalLiveDictationService(Environment environment, QObject* parent)
    : QObject(parent), capture_(std::move(environment.capture)),
      clock_(std::move(environment.clock)) {
    // A default Environment gives the real microphone and the system clock; whatever the caller
    // supplies is kept.
    if (!capture_)
        capture_ = std::make_unique<AudioCapture>();
    if (!clock_)
        clock_ = std::make_shared<SystemStreamClock>();
}

LocalLiveDictationService::~LocalLiveDictationService() {
    stopCapture();
}

float LocalLiveDictationService::peakLevel(const QByteArray& pcm) {
    QAudioFormat format;
    format.setSampleRate(PocketsphinxRecognizer::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return PcmConverter::peakLevel(pcm, format);
}

void LocalLiveDictationService::start(Callbacks callbacks) {
    // The check comes before any state changes, so a missing model leaves the service as it was,
    // with no recogniser and no capture running.
    if (!PocketsphinxRecognizer::modelDirectory())
        throw DictationError::localRecognitionUnavailable;
    callbacks_ = std::move(callbacks);
    sawVoiceSinceBoundary_ = false;
    heardBytes_ = 0;
    lastVoiceHeardBytes_ = 0;
    recognizer_ = std::make_unique<PocketsphinxRecognizer>();
    connect(recognizer_.get(), &PocketsphinxRecognizer::transcript, this,
            &LocalLiveDictationService::onTranscript);
    connect(recognizer_.get(), &PocketsphinxRecognizer::failed, this,
            [this](const QString& description) {
                terminate(DomainError{QStringLiteral("Dictation"), -1, description});
            });
    // A pause ends a stretch only once the recogniser has caught up with the audio before it:
    // on a busy machine decoding lags behind capture, and the boundary would otherwise take
    // a stale partial for the stretch's words.
    connect(recognizer_.get(), &PocketsphinxRecognizer::marked, this, [this] {
        if (!didTerminate_ && callbacks_.onChunk)
            callbacks_.onChunk(LiveTranscriptChunk{QString(), false, false, true});
    });
    connect(capture_.get(), &CaptureSource::captured, this, &LocalLiveDictationService::onCaptured);
    capture_->start();
}

void LocalLiveDictationService::stop() {
    if (!recognizer_ || didTerminate_)
        return;
    // Capture stops first so that endAudio() is queued behind the audio already handed over. The
    // session stays open until the final transcript arrives and onTranscript() terminates it.
    stopCapture();
    // The recogniser finishes what it has and answers with the final result.
    recognizer_->endAudio();
}

void LocalLiveDictationService::onCaptured(const QByteArray& pcm, float peak) {
    if (didTerminate_)
        return;
    if (!pcm.isEmpty())
        recognizer_->append(pcm);
    // Counted before the level is judged, so a voiced buffer's own bytes lie before the point
    // where the pause starts.
    heardBytes_ += pcm.size();
    emitLevel(peak);
}

void LocalLiveDictationService::emitLevel(float peak) {
    const QDateTime now = clock_->now();
    // Runs ahead of the throttle below: each buffer counts for pause detection, while diagnostics
    // go out at least 66 ms apart.
    detectSegmentBoundary(peak);
    if (lastDiagnosticEmit_ && lastDiagnosticEmit_->msecsTo(now) < diagnosticIntervalMs)
        return;
    lastDiagnosticEmit_ = now;
    if (callbacks_.onDiagnostic)
        callbacks_.onDiagnostic(LiveAudioDiagnostic{peak, 0});
}

void LocalLiveDictationService::detectSegmentBoundary(float peak) {
    if (peak >= voiceThreshold) {
        lastVoiceHeardBytes_ = heardBytes_;
        sawVoiceSinceBoundary_ = true;
        return;
    }
    // 16000 samples of 2 bytes make 32 bytes per ms, so 600 ms of quiet is 19200 bytes. With voice
    // last heard at byte 64000, the mark is asked for once 83200 bytes have been heard.
    constexpr qint64 bytesPerMs = PocketsphinxRecognizer::sampleRate * 2 / 1000;
    if (!sawVoiceSinceBoundary_ ||
        heardBytes_ - lastVoiceHeardBytes_ < boundaryQuietMs * bytesPerMs)
        return;
    // Cleared so that one long silence yields a single boundary; the next needs voice first.
    sawVoiceSinceBoundary_ = false;
    recognizer_->mark();
}

void LocalLiveDictationService::onTranscript(const QString& text, bool isFinal) {
    // A repeated partial is dropped, but a final result passes even with unchanged text, because
    // it has to end the session.
    if (didTerminate_ || (text == lastEmittedTranscript_ && !isFinal))
        return;
    lastEmittedTranscript_ = text;
    if (callbacks_.onChunk)
        callbacks_.onChunk(LiveTranscriptChunk{text, isFinal, false, false});
    if (isFinal)
        terminate(std::nullopt);
}

void LocalLiveDictationService::terminate(const std::optional<DomainError>& error) {
    if (didTerminate_)
        return;
    // Set before anything else so that a nested call returns at once. The callback comes last,
    // when capture has stopped and the recogniser is gone.
    didTerminate_ = true;
    stopCapture();
    recognizer_.reset();
    if (error && callbacks_.onError)
        callbacks_.onError(*error);
    else if (!error && callbacks_.onComplete)
        callbacks_.onComplete();
}

void LocalLiveDictationService::stopCapture() {
    if (capture_ && capture_->isRunning())
        capture_->stop();
}

} // namespace dictation
