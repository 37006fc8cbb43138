/*
 * Runs one dictation at a time, on a cloud stream or on the on-device recogniser, and hands the
 * words of both to commitPhrase(), which calls the sink and obeys spoken commands. m_emittedText
 * holds the raw text already committed; new words are found by comparing it with the transcript so
 * far. A pause keeps the sink for resume() and may listen for the resume phrase meanwhile. Timers
 * and late answers carry a generation number, and cloud callbacks compare their backend with the
 * current one, so those of an ended run do nothing.
 */
#include "PelicarteKit/dictation/DictationSessionModel.h"

#include "PelicarteKit/dictation/SystemDictationBackends.h"

#include "DictationKit/audio/CaptureSource.h"
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"
#include "DictationKit/text/CloudRestatementGuard.h"

#include "PelicarteCore/dictation/DictationCommandParser.h"
#include "PelicarteCore/dictation/DictationPausePolicy.h"
#include "PelicarteCore/dictation/DictationStreamPlanner.h"

#include <QPointer>

#include <utility>

namespace pelicarte {

using dictation::CloudDictationSession;
using dictation::DomainError;
using dictation::LiveDictationBackend;
using dictation::LiveTranscriptChunk;

namespace {

const QString microphoneHint = QStringLiteral(
    "Connect a microphone or choose an input device in your sound settings, then try again.");
const QString unavailableHint = QStringLiteral("Speech recognition isn't available right now.");
const QString tapOnlyHint = QStringLiteral("Paused \u2014 tap the mic to resume.");
const QString wakeWordHint =
    QStringLiteral("Paused \u2014 say \u201cresume dictation\u201d or click to resume.");

// Typed into a terminal, a control character would act as a key: only line breaks stay.
QString withoutControls(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tab, carriage return, delete and the range 0x80 to 0x9f are dropped along with the other
        // controls: "a", tab, "b", line feed becomes "ab" and a line feed.
        if (u == u'\n' || !(u < 0x20 || (u >= 0x7f && u <= 0x9f)))
            kept.append(c);
    }
    return kept;
}

// Taken from the parser's own command table, so the keyphrases listened for in a pause stay in
// step with what the parser knows as resume.
QStringList resumePhrases() {
    QStringList phrases;
    for (const auto& row : DictationCommandParser::commandPhrases())
        if (row.command == DictationVoiceCommand::resume)
            phrases << row.words.join(u' ');
    return phrases;
}

// Rethrows the stored failure to find its type, so the pointer must not be null. The two dictation
// types are tried before the general one, to prefer their own descriptions.
QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const dictation::DictationError& error) {
        return dictation::errorDescription(error);
    } catch (const DomainError& error) {
        return error.description;
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

// Run by the constructor, which is why the other methods use the clock and the backends without
// testing for null.
DictationSessionModel::Environment withDefaults(DictationSessionModel::Environment env) {
    if (!env.clock)
        env.clock = std::make_shared<dictation::SystemStreamClock>();
    if (!env.backends)
        env.backends = std::make_shared<SystemDictationBackends>();
    return env;
}

// Recognition on this computer only.
class NoCloud final : public CloudDictationSource {
public:
    std::optional<CloudDictationSession> cloudSession() const override { return std::nullopt; }
};

// The model keeps a reference to its source, so the shared object has to live on after this call;
// the static does.
const CloudDictationSource& noCloud() {
    static const NoCloud none;
    return none;
}

} // namespace

DictationSessionModel::DictationSessionModel(const CloudDictationSource& cloud,
                                             Environment environment, QObject* parent)
    : QObject(parent), m_cloud(cloud), m_env(withDefaults(std::move(environment))) {}

DictationSessionModel::DictationSessionModel(Environment environment, QObject* parent)
    : DictationSessionModel(noCloud(), std::move(environment), parent) {}

DictationSessionModel::~DictationSessionModel() {
    // Dropped first, so that nothing that stopping still delivers can reach a target that may be
    // going away too.
    m_onEmit = nullptr;
    teardownAudio();
    if (m_cloudBackend)
        m_cloudBackend->stop();
}

// In a pause the new sink is ignored and the dictation continues into the earlier one.
void DictationSessionModel::toggle(Sink onEmit) {
    if (m_isPaused.get()) {
        resume();
        return;
    }
    if (isRecording().get()) {
        finish();
        return;
    }
    // A cloud dictation that was finished may still be waiting for its last words. They must go to
    // the old sink, so this comes before the new one is stored and the emitted text is cleared.
    retireFinishingCloud();
    m_onEmit = std::move(onEmit);
    m_emittedText.clear();
    m_didFallBackToLocal = false;
    startSequence();
}

// The source is asked at each start and each resume, so a changed preference or account takes
// effect there and not in a running dictation.
void DictationSessionModel::startSequence() {
    if (const std::optional<CloudDictationSession> session = m_cloud.cloudSession())
        startCloud(*session);
    else
        startOnDevice();
}

// Speech recognition here needs no permission of its own: only the microphone.
void DictationSessionModel::startOnDevice() {
    if (ensureMicrophone())
        beginListening();
}

void DictationSessionModel::startCloud(const CloudDictationSession& session) {
    if (ensureMicrophone())
        beginCloudListening(session);
}

bool DictationSessionModel::ensureMicrophone() {
    if (m_env.backends->microphoneAvailable())
        return true;
    setStatusMessage(microphoneHint);
    return false;
}

// Starts a fresh recording into the sink kept by the pause. Without a sink it merely leaves the
// paused state.
void DictationSessionModel::resume() {
    if (!m_isPaused.get())
        return;
    // Must come before the new start: listening for the resume phrase uses the same capture and
    // recogniser members as on-device dictation.
    stopWakeWordListening();
    m_isPaused.set(false);
    setStatusMessage(std::nullopt);
    if (!m_onEmit)
        return;
    // The new stream or recogniser starts its transcript from nothing, so it must not be compared
    // with text from before the pause.
    m_emittedText.clear();
    m_didFallBackToLocal = false;
    startSequence();
}

// Ends a dictation and keeps its last words. A pause has none left and is just cleared. The cloud
// path returns before the end, and cloudTerminated() completes it; the on-device path commits the
// pending phrase and tears down at once.
void DictationSessionModel::finish() {
    if (m_isPaused.get()) {
        stopWakeWordListening();
        m_isPaused.set(false);
        setRecording(false);
        setPartialText(QString());
        setAudioLevel(0.0);
        setStatusMessage(std::nullopt);
        m_onEmit = nullptr;
        return;
    }
    if (!isRecording().get())
        return;
    if (m_usingCloud.get()) {
        // The sink and m_usingCloud stay set, because the stream may still send final words that
        // have to be typed.
        setRecording(false);
        setStatusMessage(QStringLiteral("Finishing\u2026"));
        cancelMeter();
        cancelSilenceWatchdog();
        // Set before stop(), so that an error raised while stopping is not taken for a failed
        // start and answered with on-device dictation.
        m_cloudUserStopped = true;
        m_cloudBackend->stop();
        return;
    }
    // Must run while the sink is still set, or the last phrase would be lost.
    flushOnDevicePhrase();
    // A spoken command in the last phrase may already have ended the dictation.
    if (!isRecording().get())
        return;
    teardownAudio();
    cancelSilenceWatchdog();
    setRecording(false);
    setPartialText(QString());
    setAudioLevel(0.0);
    m_onEmit = nullptr;
}

void DictationSessionModel::cancel() {
    // Finishing a paused dictation types nothing, so it serves as the cancellation here.
    if (m_isPaused.get()) {
        finish();
        return;
    }
    // A cloud stream that is finishing no longer records but can still type, so it has to be
    // cancelled too.
    if (!isRecording().get() && !m_usingCloud.get())
        return;
    m_onEmit = nullptr;
    if (m_usingCloud.get()) {
        // Cleared before the backend is stopped, so that an end reported from within stop() finds
        // no cloud dictation to complete.
        m_usingCloud.set(false);
        dropCloudBackend();
        m_cloudAssembler.reset();
    } else {
        teardownAudio();
    }
    setRecording(false);
    setPartialText(QString());
    setAudioLevel(0.0);
    cancelMeter();
    cancelSilenceWatchdog();
}

// Releases the microphone or the stream but keeps the sink, which resume() needs. The reason makes
// no difference to what happens.
void DictationSessionModel::pause(PauseReason) {
    if (!isRecording().get() && !m_usingCloud.get())
        return;
    setRecording(false);
    if (m_usingCloud.get()) {
        m_usingCloud.set(false);
        m_cloudUserStopped = true;
        dropCloudBackend();
        m_cloudAssembler.reset();
    } else {
        teardownAudio();
    }
    setPartialText(QString());
    setAudioLevel(0.0);
    cancelMeter();
    cancelSilenceWatchdog();
    // Has to be set before the power is read, as the answer is ignored unless the model is paused.
    m_isPaused.set(true);
    startResumeListeningPerPolicy();
}

void DictationSessionModel::commitPhrase(const QString& text, bool allowCommands) {
    if (text.isEmpty())
        return;
    // The raw text is recorded, spoken commands included, because it is compared with raw
    // transcripts later. Recording it before the command runs lets a finish() called from here see
    // these words as already taken.
    m_emittedText += text;
    const DictationCommandParser::Result result = DictationCommandParser::process(text);
    // The parser trims the phrase: the space that separates it from the text before stays.
    const bool separated = text.front().isSpace() && !result.text.startsWith(u'\n');
    // A phrase " hello" that the parser returns as "hello" is typed as " hello". A phrase that
    // held nothing but a command leaves an empty text and types nothing.
    const QString typed = withoutControls(
        result.text.isEmpty() || !separated ? result.text : QStringLiteral(" ") + result.text);
    // Typed before the command is obeyed, since stopping drops the sink.
    if (!typed.isEmpty() && m_onEmit)
        m_onEmit(typed);
    // The remainder of a stream that has ended is committed without commands: there is no running
    // dictation left for them to act on.
    if (!allowCommands || !result.command)
        return;
    if (*result.command == DictationVoiceCommand::pause)
        pause(PauseReason::spoken);
    else if (*result.command == DictationVoiceCommand::stop)
        finish();
}

// The cloud path.

void DictationSessionModel::beginCloudListening(const CloudDictationSession& session) {
    m_cloudAssembler.reset();
    setPartialText(QString());
    setStatusMessage(std::nullopt);
    m_usingCloud.set(true);
    setAudioLevel(0.0);
    m_cloudUserStopped = false;
    m_cloudReconnected = false;
    std::shared_ptr<LiveDictationBackend> backend =
        m_env.backends->makeCloudBackend(session, m_env.clock);
    // Stored before start(), because callbacks and the status handler are ignored unless their
    // backend is the current one.
    m_cloudBackend = backend;
    // The handler is held by the backend itself, so it takes a weak pointer; a strong one would
    // keep the backend alive through its own handler.
    backend->setStatusHandler([self = QPointer(this), weak = std::weak_ptr(backend)](
                                  const dictation::LiveBackendStatus& status) {
        if (self && weak.lock() == self->m_cloudBackend &&
            status.kind == dictation::LiveBackendStatus::Kind::reconnected)
            self->m_cloudReconnected = true;
    });
    try {
        backend->start(cloudCallbacks(backend));
    } catch (...) {
        // A failure to start is reported and ends here; the switch to on-device recognition
        // applies to streams that fail after starting.
        setStatusMessage(QStringLiteral("Couldn't start cloud dictation: ") +
                         describe(std::current_exception()));
        m_cloudBackend.reset();
        m_usingCloud.set(false);
        return;
    }
    setRecording(true);
    startSilenceWatchdog();
}

LiveDictationBackend::Callbacks
DictationSessionModel::cloudCallbacks(std::weak_ptr<LiveDictationBackend> backend) {
    // Each runs only while its backend is still the model's; the strong reference taken for
    // the call keeps the backend alive while the model lets go of it.
    auto guarded = [self = QPointer(this), backend](auto work) {
        return [self, backend, work](auto&&... args) {
            const std::shared_ptr<LiveDictationBackend> current = backend.lock();
            if (self && current && current == self->m_cloudBackend)
                work(*self, args...);
        };
    };
    return {
        .onChunk = guarded([](DictationSessionModel& m, const LiveTranscriptChunk& chunk) {
            m.handleCloudChunk(chunk);
        }),
        .onError = guarded(
            [](DictationSessionModel& m, const DomainError& error) { m.cloudTerminated(error); }),
        .onComplete = guarded([](DictationSessionModel& m) { m.cloudTerminated(std::nullopt); }),
        .onDiagnostic =
            guarded([](DictationSessionModel& m, const dictation::LiveAudioDiagnostic& d) {
                m.setAudioLevel(d.peakLevel);
            }),
    };
}

// Final words gather in the assembler and show as live text until a chunk marked speechFinal
// commits them as one phrase. Interim words are shown but never stored.
void DictationSessionModel::handleCloudChunk(const LiveTranscriptChunk& chunk) {
    // Interim chunks count as speech too and hold off the silence watchdog.
    m_lastSpeechAt = now();
    if (chunk.isFinal) {
        ingestCloudFinal(chunk.text);
        const QString pending =
            DictationStreamPlanner::delta({m_emittedText, m_cloudAssembler.text});
        if (chunk.speechFinal) {
            commitPhrase(pending, true);
            setPartialText(QString());
        } else {
            setPartialText(pending);
        }
        return;
    }
    const QString pending = DictationStreamPlanner::delta({m_emittedText, m_cloudAssembler.text});
    if (pending.isEmpty()) {
        setPartialText(chunk.text);
        return;
    }
    // Pending "send the" with the interim "file" shows as "send the file"; a space already on
    // either side is not doubled.
    const bool joined = pending.endsWith(u' ') || chunk.text.startsWith(u' ');
    setPartialText(pending + (joined ? QString() : QStringLiteral(" ")) + chunk.text);
}

// After a reconnect the first final that continues the text (rather than revising the last
// one) may repeat words already typed from the replayed audio.
void DictationSessionModel::ingestCloudFinal(const QString& final) {
    if (!m_cloudReconnected) {
        m_cloudAssembler.ingestFinal(final);
        return;
    }
    // Tried on a copy, since the kind of final shows only in the result. If "open the dore"
    // becomes "open the door", the old text is no longer the beginning of the new one: that is a
    // revision, taken as it is, and the check stays armed for the next final.
    CloudDictationAssembler trial = m_cloudAssembler;
    trial.ingestFinal(final);
    if (!trial.text.startsWith(m_cloudAssembler.text)) {
        m_cloudAssembler = trial;
        return;
    }
    m_cloudReconnected = false;
    const QString segment =
        dictation::CloudRestatementGuard::newSegmentToType({m_emittedText, final});
    // An empty segment means that the final brought nothing new, and the assembler stays as it
    // was.
    if (!segment.isEmpty())
        m_cloudAssembler.ingestFinal(segment);
}

// Completes a cloud dictation for errors and for a normal end alike. The unchecked early return
// covers an end reported after cancel() or pause() has already cleared the flag.
void DictationSessionModel::cloudTerminated(const std::optional<DomainError>& error) {
    if (!m_usingCloud.get())
        return;
    cancelSilenceWatchdog();
    // Taken before the assembler is reset, as it is the sole record of final words not yet typed.
    const QString remainder = DictationStreamPlanner::delta({m_emittedText, m_cloudAssembler.text});
    dropCloudBackend();
    m_usingCloud.set(false);
    setAudioLevel(0.0);
    // Falling back is limited to a stream that failed before giving any final words and that the
    // user had not stopped. Once "hello" has been typed, an error ends the dictation and shows its
    // description instead.
    if (error && remainder.isEmpty() && m_emittedText.isEmpty() && !m_cloudUserStopped) {
        fallBackToLocalOrFail(error);
        return;
    }
    setRecording(false);
    setPartialText(QString());
    if (error)
        setStatusMessage(error->description);
    // The sink must still be set here; it is dropped right after.
    commitPhrase(remainder, false);
    m_onEmit = nullptr;
    m_cloudAssembler.reset();
}

// Switches at most once in a dictation: the flag is cleared by toggle() and resume(). With the
// switch already made or no sink left, the dictation ends with the error's text.
void DictationSessionModel::fallBackToLocalOrFail(const std::optional<DomainError>& error) {
    if (!m_didFallBackToLocal && m_onEmit) {
        m_didFallBackToLocal = true;
        m_cloudAssembler.reset();
        setPartialText(QString());
        setStatusMessage(
            QStringLiteral("Cloud dictation unavailable \u2014 switching to on-device."));
        setRecording(false);
        startOnDevice();
        return;
    }
    setRecording(false);
    setPartialText(QString());
    if (error)
        setStatusMessage(error->description);
    m_onEmit = nullptr;
    m_cloudAssembler.reset();
}

void DictationSessionModel::retireFinishingCloud() {
    if (!m_cloudBackend)
        return;
    const QString remainder = DictationStreamPlanner::delta({m_emittedText, m_cloudAssembler.text});
    // Goes to the previous dictation's sink, which toggle() has not replaced yet.
    commitPhrase(remainder, false);
    dropCloudBackend();
    m_usingCloud.set(false);
    m_cloudAssembler.reset();
}

void DictationSessionModel::dropCloudBackend() {
    if (!m_cloudBackend)
        return;
    // Moved out before stopping, so that callbacks fired by stop() no longer match the current
    // backend. The local pointer keeps it alive until stop() returns.
    const std::shared_ptr<LiveDictationBackend> backend = std::move(m_cloudBackend);
    backend->stop();
}

// On-device listening.

void DictationSessionModel::beginListening() {
    if (!m_env.backends->recognizerAvailable()) {
        setStatusMessage(unavailableHint);
        return;
    }
    m_assembler.reset();
    setPartialText(QString());
    setStatusMessage(std::nullopt);
    m_usingCloud.set(false);
    m_lastLoudAt.reset();
    m_heardSeconds = 0;
    m_phraseMarkPending = false;
    // The empty list asks for no keyphrases, unlike the listening during a pause.
    m_recognizer = m_env.backends->makeRecognizer({});
    m_capture = m_env.backends->makeCapture();
    connect(m_recognizer.get(), &dictation::PocketsphinxRecognizer::transcript, this,
            &DictationSessionModel::onDeviceTranscript);
    // A recogniser that fails ends the dictation as the user would, so the words recognised so far
    // are still committed.
    connect(m_recognizer.get(), &dictation::PocketsphinxRecognizer::failed, this,
            [this] { finish(); });
    connect(m_recognizer.get(), &dictation::PocketsphinxRecognizer::marked, this,
            &DictationSessionModel::onRecognizerCaughtUp);
    connect(m_capture.get(), &dictation::CaptureSource::captured, this,
            [this](const QByteArray& pcm, float peak) {
                // The audio is queued before the pause detector counts it, so a mark set later
                // comes after the sound it refers to.
                if (!pcm.isEmpty())
                    m_recognizer->append(pcm);
                m_meterPeak = peak;
                hear(pcm, peak);
            });
    try {
        m_capture->start();
    } catch (...) {
        setStatusMessage(QStringLiteral("Couldn't start the microphone: ") +
                         describe(std::current_exception()));
        teardownAudio();
        return;
    }
    setRecording(true);
    startMeter();
    startSilenceWatchdog();
}

// The transcript is compared as a whole with the emitted text, and what lies beyond it becomes the
// live text. An empty transcript does not count as speech for the watchdog.
void DictationSessionModel::onDeviceTranscript(const QString& transcript, bool isFinal) {
    if (!isRecording().get() || m_usingCloud.get())
        return;
    m_assembler.latest = transcript;
    setPartialText(DictationStreamPlanner::onDeviceAppend({m_emittedText, transcript}));
    if (!transcript.isEmpty())
        m_lastSpeechAt = now();
    if (isFinal)
        finish();
}

void DictationSessionModel::startMeter() {
    cancelMeter();
    m_meterPeak = 0;
    // Read after the earlier meter is cancelled, so that the ticks carry the number of the new
    // run.
    const int generation = m_meterGeneration;
    after(meterSeconds, [this, generation] { meterTick(generation); });
}

void DictationSessionModel::meterTick(int generation) {
    if (generation != m_meterGeneration)
        return;
    const float level = m_meterPeak;
    setAudioLevel(level);
    // The level fades when no new buffer arrives between ticks: a peak of 0.5 shows next as 0.3
    // and then 0.18. A new buffer overwrites it.
    m_meterPeak *= 0.6f;
    advancePhrasePauseDetector(level);
    // Tested again in case the detector's work has ended this run; otherwise a stale chain of
    // ticks would go on.
    if (generation == m_meterGeneration)
        after(meterSeconds, [this, generation] { meterTick(generation); });
}

void DictationSessionModel::advancePhrasePauseDetector(float level) {
    if (!isRecording().get() || m_usingCloud.get())
        return;
    if (level > speechLevelThreshold) {
        m_lastLoudAt = m_heardSeconds;
        return;
    }
    // The phrase is taken once the recogniser has decoded the audio up to the pause: on a busy
    // machine it lags behind, and its partial then lacks the phrase's last words.
    if (pauseHeard() && m_recognizer && !std::exchange(m_phraseMarkPending, true))
        m_recognizer->mark();
}

// Measured in seconds of audio received, not of clock time, so delayed delivery does not look like
// a pause. With the last loud sound at 4.0 and 5.5 heard, the gap of 1.5 is compared with the
// limit. Before any loud sound there is no pause.
bool DictationSessionModel::pauseHeard() const {
    return m_lastLoudAt && m_heardSeconds - *m_lastLoudAt >= phrasePauseSeconds;
}

// The pause is tested again, because speech may have resumed while the decoder was catching up;
// the phrase is then left to grow.
void DictationSessionModel::onRecognizerCaughtUp() {
    m_phraseMarkPending = false;
    if (!isRecording().get() || m_usingCloud.get() || !pauseHeard())
        return;
    // No words yet: the decoder may still revise its hypothesis, so the detector stays armed
    // and commits them on a tick after they come.
    if (DictationStreamPlanner::onDeviceAppend({m_emittedText, m_assembler.latest}).isEmpty())
        return;
    flushOnDevicePhrase();
}

// Every loud buffer counts, also those that arrive together between two meter readings.
void DictationSessionModel::hear(const QByteArray& pcm, float peak) {
    // Two bytes a sample on one channel: at 16000 samples a second a buffer of 3200 bytes adds 0.1
    // seconds.
    constexpr double bytesPerSecond = dictation::PocketsphinxRecognizer::sampleRate * 2.0;
    m_heardSeconds += double(pcm.size()) / bytesPerSecond;
    if (peak > speechLevelThreshold)
        m_lastLoudAt = m_heardSeconds;
}

void DictationSessionModel::flushOnDevicePhrase() {
    const QString words =
        DictationStreamPlanner::onDeviceAppend({m_emittedText, m_assembler.latest});
    setPartialText(QString());
    // Disarms the detector until the next loud sound, so one pause takes one phrase.
    m_lastLoudAt.reset();
    commitPhrase(words, true);
}

void DictationSessionModel::teardownAudio() {
    cancelMeter();
    // The capture goes before the recogniser, because its buffers are appended to the recogniser.
    if (m_capture && m_capture->isRunning())
        m_capture->stop();
    m_capture.reset();
    m_recognizer.reset();
}

// The paused state.

void DictationSessionModel::stopWakeWordListening() {
    // Raised even when nothing is listening: a power reading may still be under way, and its
    // answer must not start listening after the pause has ended.
    ++m_wakeWordGeneration;
    if (!m_wakeWordActive)
        return;
    m_wakeWordActive = false;
    teardownAudio();
}

// The power supply decides whether the microphone stays on in a pause. The answer comes later, so
// it is dropped if the pause has ended or another has begun since.
void DictationSessionModel::startResumeListeningPerPolicy() {
    const int generation = m_wakeWordGeneration;
    m_env.backends->readPower(this, [self = QPointer(this), generation](Power power) {
        if (!self || !self->m_isPaused.get() || generation != self->m_wakeWordGeneration)
            return;
        const PauseListenMode mode = DictationPausePolicy::resumeListenMode(
            {DictationPausePolicy::hostPlatform, power.onBattery, power.minutesRemaining,
             std::nullopt});
        if (mode.kind == PauseListenMode::Kind::off) {
            self->setStatusMessage(tapOnlyHint);
            return;
        }
        self->setStatusMessage(wakeWordHint);
        self->startWakeWordListening();
    });
}

// Listens in rounds of limited length, each with a recogniser of its own. When the recogniser is
// unavailable or the capture fails, the dictation stays paused and can still be resumed by hand.
void DictationSessionModel::startWakeWordListening() {
    if (!m_env.backends->recognizerAvailable()) {
        setStatusMessage(tapOnlyHint);
        return;
    }
    m_wakeWordActive = true;
    // Each round gets a new number, which its signals and its timer carry.
    const int generation = ++m_wakeWordGeneration;
    m_recognizer = m_env.backends->makeRecognizer(resumePhrases());
    m_capture = m_env.backends->makeCapture();
    connect(m_recognizer.get(), &dictation::PocketsphinxRecognizer::transcript, this,
            [this, generation](const QString& text, bool isFinal) {
                onWakeWordTranscript(generation, text, isFinal);
            });
    connect(m_recognizer.get(), &dictation::PocketsphinxRecognizer::failed, this,
            [this, generation] { wakeWordFailed(generation); });
    // The recogniser is the connection's context, so the connection ends with it and the plain
    // pointer is not used afterwards.
    connect(m_capture.get(), &dictation::CaptureSource::captured, m_recognizer.get(),
            [recognizer = m_recognizer.get()](const QByteArray& pcm) {
                if (!pcm.isEmpty())
                    recognizer->append(pcm);
            });
    try {
        m_capture->start();
    } catch (...) {
        setStatusMessage(tapOnlyHint);
        teardownAudio();
        m_wakeWordActive = false;
        return;
    }
    // Ending the audio lets the recogniser give its final transcript, on which
    // onWakeWordTranscript() starts the next round.
    after(wakeWordRoundSeconds, [this, generation] {
        if (generation == m_wakeWordGeneration && m_recognizer)
            m_recognizer->endAudio();
    });
}

void DictationSessionModel::onWakeWordTranscript(int generation, const QString& transcript,
                                                 bool isFinal) {
    if (!m_wakeWordActive || generation != m_wakeWordGeneration)
        return;
    // The phrase is looked for before the end of the round is considered, so a final transcript
    // that holds it resumes rather than restarts.
    if (DictationCommandParser::containsResume(transcript))
        resume();
    else if (isFinal)
        restartWakeWordListening();
}

void DictationSessionModel::wakeWordFailed(int generation) {
    if (!m_wakeWordActive || generation != m_wakeWordGeneration)
        return;
    // Gives up on listening for this pause instead of retrying.
    stopWakeWordListening();
    setStatusMessage(tapOnlyHint);
}

void DictationSessionModel::restartWakeWordListening() {
    if (!m_wakeWordActive || !m_isPaused.get())
        return;
    // The old round's late signals are ignored from here on. The active flag stays set during the
    // delay, so stopWakeWordListening() can still call the restart off.
    const int generation = ++m_wakeWordGeneration;
    teardownAudio();
    after(wakeWordRestartDelaySeconds, [this, generation] {
        if (m_wakeWordActive && m_isPaused.get() && generation == m_wakeWordGeneration)
            startWakeWordListening();
    });
}

// The silence watchdog.

void DictationSessionModel::startSilenceWatchdog() {
    cancelSilenceWatchdog();
    // Counts from the start, so a dictation in which nothing is ever said times out as well.
    m_lastSpeechAt = now();
    // A timeout of zero or less switches the watchdog off.
    if (m_silenceTimeoutSeconds <= 0)
        return;
    const int generation = m_silenceGeneration;
    after(silenceCheckSeconds, [this, generation] { silenceTick(generation); });
}

void DictationSessionModel::silenceTick(int generation) {
    if (generation != m_silenceGeneration)
        return;
    // With a timeout of 30 seconds a gap of 30000 milliseconds pauses and one of 29999 does not.
    // As this is looked at once per tick, the pause can come up to one check interval late.
    if (isRecording().get() && m_silenceTimeoutSeconds > 0 && m_lastSpeechAt &&
        m_lastSpeechAt->msecsTo(now()) >= qint64(m_silenceTimeoutSeconds * 1000)) {
        pause(PauseReason::silence);
        return;
    }
    after(silenceCheckSeconds, [this, generation] { silenceTick(generation); });
}

// Fractions of a second are kept to the millisecond: 0.25 becomes 250. The caller gets no handle
// to withdraw the work, which is why the callers check a generation number when it runs.
void DictationSessionModel::after(double seconds, std::function<void()> work) {
    m_env.clock->after(std::chrono::milliseconds(qint64(seconds * 1000)), this, std::move(work));
}

QDateTime DictationSessionModel::now() const {
    return m_env.clock->now();
}

} // namespace pelicarte
