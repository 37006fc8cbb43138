#pragma once

#include "PelicarteKit/dictation/CloudDictationSource.h"
#include "PelicarteKit/dictation/DictationBackends.h"
#include "PelicarteKit/dictation/DictationControlling.h"

#include "DictationKit/backend/CloudDictationSession.h"
#include "DictationKit/backend/LiveDictationBackend.h"

#include "PelicarteCore/dictation/CloudDictationAssembler.h"
#include "PelicarteCore/dictation/DictationTextAssembler.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// A text target's dictation: through the cloud speech service when the owner's provider yields
// a session, on this computer otherwise and after an early cloud failure. Committed phrases pass
// the spoken-command parser and go to the sink; a spoken pause or a long silence pauses, and a
// paused dictation resumes on a tap or, on mains or a healthy battery, on a spoken resume phrase.
// GUI thread only.
class DictationSessionModel : public QObject, public DictationControlling {
    Q_OBJECT
public:
    enum class PauseReason { silence, spoken, manual };
    using Power = DictationBackends::Power;
    // What the model runs on; absent entries take the system clock and the system's audio,
    // recogniser, cloud service and power supply.
    struct Environment {
        std::shared_ptr<dictation::StreamClock> clock;
        std::shared_ptr<DictationBackends> backends;
    };

    static constexpr double defaultSilenceTimeoutSeconds = 900;
    static constexpr double silenceCheckSeconds = 5;
    static constexpr double meterSeconds = 0.066;
    static constexpr double phrasePauseSeconds = 0.8;
    static constexpr float speechLevelThreshold = 0.05f;
    static constexpr double wakeWordRestartDelaySeconds = 0.5;
    // A spotting round ends after this long, so its decoder starts afresh.
    static constexpr double wakeWordRoundSeconds = 60;

    // The cloud source outlives the model; without one it listens on this computer only.
    explicit DictationSessionModel(const CloudDictationSource& cloud, Environment environment = {},
                                   QObject* parent = nullptr);
    explicit DictationSessionModel(Environment environment = {}, QObject* parent = nullptr);
    ~DictationSessionModel() override;

    void toggle(Sink onEmit) override;
    void cancel() override;
    void resume();
    void finish();
    void pause(PauseReason reason);
    void commitPhrase(const QString& text, bool allowCommands);

    const Published<bool>& usingCloud() const { return m_usingCloud; }
    const Published<bool>& isPaused() const { return m_isPaused; }

    // How long a recording may go without speech before it pauses; 0 or less never pauses.
    double silenceTimeoutSeconds() const { return m_silenceTimeoutSeconds; }
    void setSilenceTimeoutSeconds(double seconds) { m_silenceTimeoutSeconds = seconds; }

    const QString& emittedText() const { return m_emittedText; }
    bool wakeWordActive() const { return m_wakeWordActive; }

private:
    void startSequence();
    void startOnDevice();
    void startCloud(const dictation::CloudDictationSession& session);
    bool ensureMicrophone();
    void beginCloudListening(const dictation::CloudDictationSession& session);
    dictation::LiveDictationBackend::Callbacks
    cloudCallbacks(std::weak_ptr<dictation::LiveDictationBackend> backend);
    void handleCloudChunk(const dictation::LiveTranscriptChunk& chunk);
    void ingestCloudFinal(const QString& final);
    void cloudTerminated(const std::optional<dictation::DomainError>& error);
    void fallBackToLocalOrFail(const std::optional<dictation::DomainError>& error);
    // A finishing stream that a new start replaces: its text so far to its own sink, then gone.
    void retireFinishingCloud();
    void dropCloudBackend();

    void beginListening();
    void onDeviceTranscript(const QString& transcript, bool isFinal);
    void startMeter();
    void meterTick(int generation);
    void advancePhrasePauseDetector(float level);
    // The speech heard was followed by a phrase pause's worth of quiet.
    bool pauseHeard() const;
    void onRecognizerCaughtUp();
    void hear(const QByteArray& pcm, float peak);
    void flushOnDevicePhrase();
    void teardownAudio();
    void stopWakeWordListening();
    void startResumeListeningPerPolicy();
    void startWakeWordListening();
    void onWakeWordTranscript(int generation, const QString& transcript, bool isFinal);
    void wakeWordFailed(int generation);
    void restartWakeWordListening();

    void startSilenceWatchdog();
    void silenceTick(int generation);
    void cancelSilenceWatchdog() { ++m_silenceGeneration; }
    void cancelMeter() { ++m_meterGeneration; }
    void after(double seconds, std::function<void()> work);
    QDateTime now() const;

    Published<bool> m_usingCloud{false};
    Published<bool> m_isPaused{false};
    const CloudDictationSource& m_cloud;
    double m_silenceTimeoutSeconds = defaultSilenceTimeoutSeconds;
    Environment m_env;
    std::unique_ptr<dictation::CaptureSource> m_capture;
    std::unique_ptr<dictation::PocketsphinxRecognizer> m_recognizer;
    DictationTextAssembler m_assembler;
    // Pauses are measured in the audio heard, not on the wall clock: a busy machine that hands
    // over the audio late, in bursts, makes no pause of its own. Seconds of this recording's
    // audio so far, and where in it the level was last above the speech threshold.
    double m_heardSeconds = 0;
    std::optional<double> m_lastLoudAt;
    // A pause asked the recogniser to say when it has caught up with the audio heard.
    bool m_phraseMarkPending = false;
    std::shared_ptr<dictation::LiveDictationBackend> m_cloudBackend;
    CloudDictationAssembler m_cloudAssembler;
    bool m_cloudUserStopped = false;
    // After a reconnect the service may restate audio it already transcribed.
    bool m_cloudReconnected = false;
    bool m_didFallBackToLocal = false;
    Sink m_onEmit;
    QString m_emittedText;
    float m_meterPeak = 0;
    int m_meterGeneration = 0;
    std::optional<QDateTime> m_lastSpeechAt;
    int m_silenceGeneration = 0;
    bool m_wakeWordActive = false;
    int m_wakeWordGeneration = 0;
};

} // namespace pelicarte
