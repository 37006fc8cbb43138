/*
 * Builds an engine whose surroundings are all under the test's control: clock, backends,
 * permissions, key monitors, typing and settings. SetUp prepares private settings, the test may
 * then change preferences, and make wires the engine to callbacks that read the fixture's fields.
 * Each start asks for a backend, and the newest scripted one is kept in a field so that the test
 * can report through its callbacks. Work queued by those reports runs only when settleEvents is
 * called.
 */
#pragma once

#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/engine/CountingTyper.h"
#include "DictationKit/engine/DictationEngine.h"
#include "DictationKit/engine/EngineFakes.h"
#include "DictationKit/hotkey/GlobalHotkeyMonitor.h"
#include "DictationKit/preferences/DictationPreferences.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace dictation::testing {

// A backend the test drives by hand: it keeps the engine's callbacks and counts its stops.
class ScriptedBackend : public LiveDictationBackend {
public:
    void start(Callbacks given) override {
        ++starts;
        // A failing start is counted but throws before the callbacks are stored, so nothing can be
        // reported through such a backend.
        if (failure)
            throw *failure;
        callbacks = std::move(given);
    }
    void setStatusHandler(std::function<void(const LiveBackendStatus&)> handler) override {
        onStatus = std::move(handler);
    }
    void stop() override { ++stops; }

    Callbacks callbacks;
    std::function<void(const LiveBackendStatus&)> onStatus;
    std::optional<DomainError> failure;
    int starts = 0;
    int stops = 0;
};

// Counts registrations instead of grabbing keys.
class CountingHotkeyMonitor : public GlobalHotkeyMonitor {
public:
    explicit CountingHotkeyMonitor(QList<HotkeyOption>* registered) : registered_(registered) {}
    void registerOption(const HotkeyOption& option) override {
        // Cleared first, so the list shows the current registration and not a history.
        registered_->clear();
        registered_->append(option);
    }
    void unregister() override { registered_->clear(); }

private:
    // Borrowed from the fixture, so the list must outlive the monitor.
    QList<HotkeyOption>* registered_;
};

// An engine on a manual clock with scripted backends, a counting typer and private settings and
// logs. The test chooses the tracker's application and which processes have ended.
class EngineTest : public CloudStreamTest {
protected:
    void SetUp() override {
        CloudStreamTest::SetUp();
        // The diagnostics switch lives in the application settings: keep them private too.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        settings = std::make_unique<QSettings>(home.path() + "/settings.ini", QSettings::IniFormat);
        preferences = std::make_unique<DictationPreferences>("engine", *settings);
    }
    void TearDown() override {
        // Done here and not left to the destructor: the tracker is declared after the engine and
        // would be destroyed before it, while the engine was built to use it.
        engine.reset();
        // The override is process-wide and would otherwise carry over into the next test.
        DictationDiagnosticLog::setRetentionHoursOverride(std::nullopt);
        CloudStreamTest::TearDown();
    }

    // Preferences that the engine should start from must be stored before this call. The
    // permission callbacks read their fields each time they are asked, so those may change later.
    DictationEngine& make(bool registerHotkey = false) {
        DictationEngine::Environment env;
        env.clock = clock;
        env.makeCloudBackend = [this](const CloudDictationSession& session,
                                      DictationEngine::AudioObserver observer) {
            // On this path the audio observer is not kept, and the backend field still points to
            // the last scripted one.
            if (makeRealCloudBackend)
                return makeRealCloudBackend(session);
            audioObserver = std::move(observer);
            return nextBackend();
        };
        env.makeLocalBackend = [this] { return nextBackend(); };
        env.microphoneGranted = [this] { return microphone; };
        env.speechGranted = [this] { return speechModel; };
        env.accessibilityTrusted = [this] { return trusted; };
        env.isTerminated = [this](const RunningApplication& app) {
            // Adding a pid to the set makes that application count as ended from the next query
            // on.
            return ended.contains(app.pid);
        };
        env.makeHotkeyMonitor = [this] {
            return std::make_unique<CountingHotkeyMonitor>(&registeredHotkeys);
        };
        env.makeReturnKeyMonitor = [this](std::function<void()> onReturn) {
            // Kept for the test to call as a key press; the object returned merely gives the
            // engine something to own.
            pressReturnKey = std::move(onReturn);
            return std::make_unique<QObject>();
        };
        env.makeMeetingDefaults = [this] {
            return std::make_unique<QSettings>(home.path() + "/meeting.ini", QSettings::IniFormat);
        };
        engine = std::make_unique<DictationEngine>(*preferences, typer, tracker, announcer,
                                                   registerHotkey, std::move(env));
        engine->currentFrontmostPidProvider = [this] { return frontmostPid; };
        return *engine;
    }

    std::shared_ptr<LiveDictationBackend> nextBackend() {
        // Each start gets a new backend. A test that needs the previous one must keep its own
        // pointer, and a failure must be set before the start because it is copied here.
        backend = std::make_shared<ScriptedBackend>();
        backend->failure = startFailure;
        return backend;
    }

    // Lets queued hops run.
    static void settleEvents() {
        // Handling one event can queue another, so a single pass might stop halfway through a
        // chain.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void startRecording(DictationTrigger trigger = DictationTrigger::menu) {
        engine->startRecording(trigger);
        settleEvents();
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(engine->isRecording());
    }
    void startCloud(DictationTrigger trigger = DictationTrigger::menu) {
        // The provider stays set, so later recordings of the same engine are cloud recordings too.
        engine->cloudSessionProvider = [] {
            return std::optional(CloudDictationSession::withApiKey("K", QUrl("wss://stream")));
        };
        startRecording(trigger);
    }

    // Hands the chunk straight to the engine, past the backend's callbacks and their queue.
    void chunk(const QString& text, bool isFinal, bool speechFinal,
               EffectiveDictationMode mode = EffectiveDictationMode::cloud) {
        engine->handleLiveChunk({.text = text, .isFinal = isFinal, .speechFinal = speechFinal},
                                mode);
    }
    void final(const QString& text) { chunk(text, true, true); }
    // Interim on-device text, which is neither final nor the end of an utterance.
    void hypothesis(const QString& text) {
        chunk(text, false, false, EffectiveDictationMode::local);
    }
    // Marks the end of an on-device segment without bringing any text.
    void boundary() {
        engine->handleLiveChunk({.text = {}, .segmentBoundary = true},
                                EffectiveDictationMode::local);
    }

    // Delivers a callback the way a backend does: through the engine's handler.
    void backendCompletes() {
        // Needs a backend that has started successfully, since that is when the callbacks are
        // stored.
        backend->callbacks.onComplete();
        settleEvents();
    }

    std::unique_ptr<QSettings> settings;
    std::unique_ptr<DictationPreferences> preferences;
    CountingTyper typer;
    SilentAnnouncer announcer;
    std::unique_ptr<DictationEngine> engine;
    std::shared_ptr<ScriptedBackend> backend;
    // Takes the place of the scripted cloud backend when set.
    std::function<std::shared_ptr<LiveDictationBackend>(const CloudDictationSession&)>
        makeRealCloudBackend;
    std::optional<DomainError> startFailure;
    DictationEngine::AudioObserver audioObserver;
    std::function<void()> pressReturnKey;
    QList<HotkeyOption> registeredHotkeys;
    // The application that dictation aims at by default. It is separate from frontmostPid, so a
    // test can move the user elsewhere without changing what the tracker reports.
    KeystrokeTyping::Target frontmost = application(4242, "org.example.Editor");
    StubTracker tracker{&frontmost};
    // Empty until a test sets it, in which case the engine is told of no front process.
    std::optional<qint32> frontmostPid;
    std::set<qint64> ended;
    bool microphone = true;
    bool speechModel = true;
    bool trusted = true;
};

} // namespace dictation::testing
