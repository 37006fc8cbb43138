#pragma once

#include "PelicarteKit/dictation/DictationSessionModel.h"

#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"

#include <QPointer>

namespace pelicarte::testing {

using dictation::testing::FakeCapture;
using dictation::testing::ManualClock;

// A recogniser whose transcripts the test says; it never decodes. It has caught up with the
// audio at once, or, lagging, once the test says the rest of what it decodes.
class ScriptedRecognizer : public dictation::PocketsphinxRecognizer {
public:
    using PocketsphinxRecognizer::PocketsphinxRecognizer;
    void append(const QByteArray&) override {}
    void endAudio() override { ended = true; }
    void mark() override {
        if (lagging)
            ++pendingMarks;
        else
            emit marked();
    }
    void say(const QString& text, bool isFinal = false) { emit transcript(text, isFinal); }
    void catchUp(const QString& text) {
        lagging = false;
        say(text);
        for (; pendingMarks > 0; --pendingMarks)
            emit marked();
    }
    bool ended = false;
    bool lagging = false;
    int pendingMarks = 0;
};

// A cloud stream the test drives by hand.
class ScriptedCloudBackend : public dictation::LiveDictationBackend {
public:
    void start(Callbacks given) override { callbacks = std::move(given); }
    void setStatusHandler(std::function<void(const dictation::LiveBackendStatus&)> h) override {
        onStatus = std::move(h);
    }
    void stop() override { ++stops; }
    void chunk(const QString& text, bool isFinal, bool speechFinal = false) {
        callbacks.onChunk({text, isFinal, speechFinal, false});
    }
    Callbacks callbacks;
    std::function<void(const dictation::LiveBackendStatus&)> onStatus;
    int stops = 0;
};

struct DictationHarness;

// Makes fake captures, scripted recognisers and cloud streams, kept in the harness for the test
// to drive, and answers with the harness's microphone and power.
class ScriptedBackends : public DictationBackends {
public:
    explicit ScriptedBackends(DictationHarness& harness) : m_harness(harness) {}

    bool microphoneAvailable() override;
    bool recognizerAvailable() override { return true; }
    std::unique_ptr<dictation::CaptureSource> makeCapture() override;
    std::unique_ptr<dictation::PocketsphinxRecognizer>
    makeRecognizer(QStringList keyphrases) override;
    std::shared_ptr<dictation::LiveDictationBackend>
    makeCloudBackend(const dictation::CloudDictationSession&,
                     std::shared_ptr<dictation::StreamClock>) override;
    void readPower(QObject*, std::function<void(Power)> answer) override;

private:
    DictationHarness& m_harness;
};

// A model on virtual time, fake capture and scripted recognisers; cloud when `cloud` is set.
struct DictationHarness final : CloudDictationSource {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QList<QPointer<FakeCapture>> captures;
    QList<QPointer<ScriptedRecognizer>> recognizers;
    QList<QStringList> recognizerPhrases;
    QList<std::shared_ptr<ScriptedCloudBackend>> backends;
    bool microphone = true;
    DictationSessionModel::Power power;
    bool cloud = false;
    QStringList typed;

    DictationSessionModel::Environment environment() {
        return {clock, std::make_shared<ScriptedBackends>(*this)};
    }

    std::unique_ptr<DictationSessionModel> make() {
        return std::make_unique<DictationSessionModel>(*this, environment());
    }
    std::optional<dictation::CloudDictationSession> cloudSession() const override {
        if (!cloud)
            return std::nullopt;
        return dictation::CloudDictationSession::withApiKey("K", QUrl("wss://speech.test/s"));
    }
    DictationSessionModel::Sink sink() {
        return [this](const QString& text) { typed.append(text); };
    }
    ScriptedRecognizer& recognizer() { return *recognizers.last(); }
    ScriptedCloudBackend& backend() { return *backends.last(); }
    // Buffers of 20 ms of audio (16 kHz mono 16-bit) of the given peak, each as it is due, for
    // that long.
    void speak(float peak, double seconds) {
        for (int i = 0; i < qRound(seconds * 50); ++i) {
            clock->advance(0.02);
            deliver(peak);
        }
    }
    // The same audio all at once after that long without any, as a busy machine delivers it.
    void speakLate(float peak, double seconds) {
        clock->advance(seconds);
        for (int i = 0; i < qRound(seconds * 50); ++i)
            deliver(peak);
    }
    void deliver(float peak) {
        if (!captures.isEmpty() && captures.last())
            captures.last()->deliver(QByteArray(640, '\0'), peak);
    }
};

inline bool ScriptedBackends::microphoneAvailable() {
    return m_harness.microphone;
}

inline std::unique_ptr<dictation::CaptureSource> ScriptedBackends::makeCapture() {
    auto capture = std::make_unique<FakeCapture>();
    m_harness.captures.append(capture.get());
    return capture;
}

inline std::unique_ptr<dictation::PocketsphinxRecognizer>
ScriptedBackends::makeRecognizer(QStringList keyphrases) {
    auto recognizer = std::make_unique<ScriptedRecognizer>(keyphrases);
    m_harness.recognizers.append(recognizer.get());
    m_harness.recognizerPhrases.append(keyphrases);
    return recognizer;
}

inline std::shared_ptr<dictation::LiveDictationBackend>
ScriptedBackends::makeCloudBackend(const dictation::CloudDictationSession&,
                                   std::shared_ptr<dictation::StreamClock>) {
    m_harness.backends.append(std::make_shared<ScriptedCloudBackend>());
    return m_harness.backends.last();
}

inline void ScriptedBackends::readPower(QObject*, std::function<void(Power)> answer) {
    answer(m_harness.power);
}

} // namespace pelicarte::testing
