#pragma once

#include "DictationKit/backend/LiveDictationBackend.h"

#include <QDateTime>
#include <QObject>

#include <memory>

namespace dictation {

class CaptureSource;
class PocketsphinxRecognizer;
class StreamClock;

// The on-device live backend: the default microphone into pocketsphinx, the growing transcript
// as chunks, and an empty boundary chunk when the speaker pauses after speaking. Speech
// recognition needs no permission here; a missing model is localRecognitionUnavailable. One
// instance serves one session. Lives on the owner's thread.
class LocalLiveDictationService : public QObject, public LiveDictationBackend {
    Q_OBJECT
public:
    struct Environment {
        std::unique_ptr<CaptureSource> capture;
        std::shared_ptr<StreamClock> clock;
    };

    static constexpr float voiceThreshold = 0.05f;
    static constexpr qint64 boundaryQuietMs = 600;
    static constexpr qint64 diagnosticIntervalMs = 66;

    explicit LocalLiveDictationService(Environment environment = {}, QObject* parent = nullptr);
    ~LocalLiveDictationService() override;

    // The peak of 16 kHz mono signed 16-bit PCM, as the capture measures its buffers.
    static float peakLevel(const QByteArray& pcm);

    void start(Callbacks callbacks) override;
    void stop() override;

private:
    void onCaptured(const QByteArray& pcm, float peak);
    void emitLevel(float peak);
    void detectSegmentBoundary(float peak);
    void onTranscript(const QString& text, bool isFinal);
    void terminate(const std::optional<DomainError>& error);
    void stopCapture();

    std::unique_ptr<CaptureSource> capture_;
    std::shared_ptr<StreamClock> clock_;
    std::unique_ptr<PocketsphinxRecognizer> recognizer_;
    Callbacks callbacks_;
    QString lastEmittedTranscript_;
    bool didTerminate_ = false;
    std::optional<QDateTime> lastDiagnosticEmit_;
    bool sawVoiceSinceBoundary_ = false;
    // Pauses are measured in the audio heard, not on the wall clock: audio a busy machine hands
    // over late makes no pause of its own. Bytes of 16 kHz mono 16-bit PCM so far, and the count
    // at the last buffer with voice.
    qint64 heardBytes_ = 0;
    qint64 lastVoiceHeardBytes_ = 0;
};

} // namespace dictation
