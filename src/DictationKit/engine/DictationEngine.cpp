#include "DictationKit/engine/DictationEngine.h"

#include "DictationKit/audio/CaptureSource.h"
#include "DictationKit/cloud/CloudLiveDictationService.h"
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/desktop/DesktopWindows.h"
#include "DictationKit/desktop/FrontmostAppTracker.h"
#include "DictationKit/desktop/KeystrokeTyper.h"
#include "DictationKit/engine/ReturnKeyMonitor.h"
#include "DictationKit/hotkey/GlobalHotkeyMonitor.h"
#include "DictationKit/local/LocalLiveDictationService.h"
#include "DictationKit/local/PocketsphinxRecognizer.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/log/DictationLogging.h"
#include "DictationKit/meeting/MeetingRecorder.h"
#include "DictationKit/polish/DictationPolishService.h"
#include "DictationKit/preferences/DictationPreferences.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace dictation {

namespace {

void fillEnvironmentDefaults(DictationEngine::Environment& env,
                             const std::shared_ptr<DesktopWindows>& desktop) {
    if (!env.clock)
        env.clock = std::make_shared<SystemStreamClock>();
    if (!env.makeCloudBackend)
        env.makeCloudBackend = [](const CloudDictationSession& session,
                                  DictationEngine::AudioObserver observer) {
            auto service = std::make_shared<CloudLiveDictationService>(
                CloudLiveDictationService::endpointOf(session));
            service->audioObserver = std::move(observer);
            return std::shared_ptr<LiveDictationBackend>(std::move(service));
        };
    if (!env.makeLocalBackend)
        env.makeLocalBackend = [] {
            return std::shared_ptr<LiveDictationBackend>(
                std::make_shared<LocalLiveDictationService>());
        };
    if (!env.microphoneGranted)
        env.microphoneGranted = [] { return !QMediaDevices::defaultAudioInput().isNull(); };
    if (!env.speechGranted)
        env.speechGranted = [] { return PocketsphinxRecognizer::modelDirectory().has_value(); };
    if (!env.accessibilityTrusted)
        env.accessibilityTrusted = &KeystrokeTyper::isTrusted;
    if (!env.isTerminated)
        env.isTerminated = [desktop](const RunningApplication& application) {
            return !desktop->isAlive(application);
        };
    if (!env.makeHotkeyMonitor)
        env.makeHotkeyMonitor = [] { return std::make_unique<GlobalHotkeyMonitor>(); };
    if (!env.makeReturnKeyMonitor)
        env.makeReturnKeyMonitor = [](std::function<void()> onReturn) {
            return std::unique_ptr<QObject>(
                std::make_unique<ReturnKeyMonitor>(std::move(onReturn)));
        };
    if (!env.makeMeetingDefaults)
        env.makeMeetingDefaults = [] {
            return std::make_unique<QSettings>(QStringLiteral("Pelicarte"),
                                               QStringLiteral("Pelicarte"));
        };
}

} // namespace

DictationEngine::DictationEngine(DictationPreferences& preferences, KeystrokeTyping& typer,
                                 FrontmostAppTracker& frontmostTracker,
                                 DictationSpeechAnnouncing& announcer, bool registerHotkey,
                                 Environment environment, QObject* parent)
    : QObject(parent), desktop_(std::make_shared<DesktopWindows>()), env_(std::move(environment)),
      preferences_(preferences), typer_(typer), frontmostTracker_(frontmostTracker),
      announcer_(announcer) {
    fillEnvironmentDefaults(env_, desktop_);
    hotkeyMonitor_ = env_.makeHotkeyMonitor();
    cloudSessionProvider = [] { return std::optional<CloudDictationSession>(); };
    polishServiceProvider = [] { return std::shared_ptr<DictationPolishService>(); };
    polishContextProvider = [] { return std::optional<QString>(); };
    meetingTopicSummarizerProvider = [] { return std::shared_ptr<MeetingTopicSummarizing>(); };
    currentFrontmostPidProvider = [desktop = desktop_]() -> std::optional<qint32> {
        const auto application = desktop->application(desktop->activeWindow());
        if (!application || application->pid <= 0)
            return std::nullopt;
        return qint32(application->pid);
    };

    selectedHotkey_ = preferences_.selectedHotkey();
    hudHidden_ = preferences_.hudHidden();
    hotkeyHoldMode_ = preferences_.hotkeyHoldMode();
    logRetention_ = preferences_.logRetention();
    diagnosticLoggingEnabled_ = logRetention_ != DictationLogRetention::off;
    voiceCommandsEnabled_ = preferences_.voiceCommandsEnabled();
    voiceCommandPhrases_ = preferences_.voiceCommandPhrases();
    polishEnabled_ = preferences_.polishEnabled();
    inactivityTimeoutMinutes_ = preferences_.inactivityTimeoutMinutes();
    DictationDiagnosticLog::setRetentionHoursOverride(retentionHours(logRetention_));

    const QPointer<DictationEngine> self(this);
    hotkeyMonitor_->onPressed = [self] {
        if (self)
            self->hop([self] { self->handleHotkeyPressed(); });
    };
    hotkeyMonitor_->onReleased = [self] {
        if (!self)
            return;
        self->hop([self] {
            if (self->hotkeyHoldMode_ && self->isRecording_ &&
                self->recordingTrigger_ == DictationTrigger::hotkey)
                self->stopRecording();
        });
    };
    if (registerHotkey)
        hotkeyMonitor_->registerOption(selectedHotkey_);
}

DictationEngine::~DictationEngine() = default;

double DictationEngine::inactivityTimeoutSeconds() const {
    return inactivityTimeoutMinutes_ < 1 ? 0.0 : inactivityTimeoutMinutes_ * 60.0;
}

QString DictationEngine::menuBarSymbolName() const {
    if (isRecording_)
        return QStringLiteral("waveform.circle.fill");
    if (isTranscribing_)
        return QStringLiteral("hourglass.circle.fill");
    return QStringLiteral("mic.circle");
}

bool DictationEngine::menuBarRecordingActive() const {
    return isRecording_ || isTranscribing_ || isMeetingRecording_;
}

std::optional<QDateTime> DictationEngine::meetingStartedAt() const {
    if (!meetingRecorder_ || !meetingRecorder_->state())
        return std::nullopt;
    return meetingRecorder_->state()->startedAt;
}

bool DictationEngine::accessibilityGranted() const {
    return env_.accessibilityTrusted();
}

void DictationEngine::setHUDHidden(bool hidden) {
    publish(hudHidden_, hidden, &DictationEngine::hudHiddenChanged);
    preferences_.setHudHidden(hidden);
}

void DictationEngine::setHotkeyHoldMode(bool on) {
    publish(hotkeyHoldMode_, on, &DictationEngine::hotkeyHoldModeChanged);
    preferences_.setHotkeyHoldMode(on);
}

void DictationEngine::setDiagnosticLoggingEnabled(bool on) {
    publish(diagnosticLoggingEnabled_, on, &DictationEngine::diagnosticLoggingEnabledChanged);
    preferences_.setLogRetention(on ? DictationLogRetention::short_ : DictationLogRetention::off);
    publish(logRetention_, preferences_.logRetention(), &DictationEngine::logRetentionChanged);
}

void DictationEngine::setLogRetention(DictationLogRetention retention) {
    publish(logRetention_, retention, &DictationEngine::logRetentionChanged);
    preferences_.setLogRetention(retention);
    publish(diagnosticLoggingEnabled_, retention != DictationLogRetention::off,
            &DictationEngine::diagnosticLoggingEnabledChanged);
    DictationDiagnosticLog::prune(std::nullopt, now());
}

void DictationEngine::setVoiceCommandsEnabled(bool on) {
    publish(voiceCommandsEnabled_, on, &DictationEngine::voiceCommandsEnabledChanged);
    preferences_.setVoiceCommandsEnabled(on);
    if (!on && isPaused_)
        exitPause();
}

void DictationEngine::setVoiceCommandPhrases(const VoiceCommandPhrases& phrases) {
    publish(voiceCommandPhrases_, phrases, &DictationEngine::voiceCommandPhrasesChanged);
    preferences_.setVoiceCommandPhrases(phrases);
}

void DictationEngine::setPolishEnabled(bool on) {
    publish(polishEnabled_, on, &DictationEngine::polishEnabledChanged);
    preferences_.setPolishEnabled(on);
}

void DictationEngine::setInactivityTimeoutMinutes(int minutes) {
    const int clamped = std::clamp(minutes, 0, 60);
    publish(inactivityTimeoutMinutes_, clamped, &DictationEngine::inactivityTimeoutMinutesChanged);
    preferences_.setInactivityTimeoutMinutes(clamped);
}

void DictationEngine::updateHotkey(const HotkeyOption& option) {
    publish(selectedHotkey_, option, &DictationEngine::selectedHotkeyChanged);
    preferences_.setSelectedHotkey(option);
    hotkeyMonitor_->registerOption(option);
    setStatus(QStringLiteral("Shortcut updated to ") + option.title);
}

void DictationEngine::openMicrophoneSettings() {
    qCInfo(dictationLog) << "Microphone access has no settings page on this desktop";
}

void DictationEngine::openSpeechSettings() {
    qCInfo(dictationLog) << "Speech recognition has no settings page on this desktop";
}

void DictationEngine::openAccessibilitySettings() {
    qCInfo(dictationLog) << "Keystroke access has no settings page on this desktop";
}

void DictationEngine::after(std::chrono::milliseconds delay, std::function<void()> work) {
    env_.clock->after(delay, this, std::move(work));
}

void DictationEngine::hop(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

QDateTime DictationEngine::now() const {
    return env_.clock->now();
}

} // namespace dictation
