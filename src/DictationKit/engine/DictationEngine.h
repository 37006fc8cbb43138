#pragma once

#include "DictationKit/backend/CloudDictationSession.h"
#include "DictationKit/backend/DictationTrigger.h"
#include "DictationKit/backend/EffectiveDictationMode.h"
#include "DictationKit/backend/LiveAudioDiagnostic.h"
#include "DictationKit/backend/LiveBackendStatus.h"
#include "DictationKit/backend/LiveDictationBackend.h"
#include "DictationKit/backend/LiveTranscriptChunk.h"
#include "DictationKit/commands/VoiceCommandAction.h"
#include "DictationKit/commands/VoiceCommandPhrases.h"
#include "DictationKit/desktop/KeystrokeTyping.h"
#include "DictationKit/desktop/RunningApplication.h"
#include "DictationKit/hotkey/HotkeyOption.h"
#include "DictationKit/meeting/MeetingSummaryGate.h"
#include "DictationKit/preferences/DictationLogRetention.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dictation {

class DesktopWindows;
class DictationPolishService;
class DictationPreferences;
class DictationSpeechAnnouncing;
class FrontmostAppTracker;
class GlobalHotkeyMonitor;
class MeetingRecorder;
class MeetingTopicSummarizing;
class StreamClock;

// System-wide dictation into the application in front: the global shortcut, the menu command or
// the floating panel start a recording; a live backend streams transcript chunks, which are typed
// into the application that was in front when dictation began (with voice commands, cleanup and
// optional polish), or recorded as a meeting. GUI thread only.
class DictationEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isMeetingRecording READ isMeetingRecording NOTIFY isMeetingRecordingChanged)
    Q_PROPERTY(std::optional<QString> meetingTopic READ meetingTopic NOTIFY meetingTopicChanged)
    Q_PROPERTY(HotkeyOption selectedHotkey READ selectedHotkey NOTIFY selectedHotkeyChanged)
    Q_PROPERTY(QString lastTranscript READ lastTranscript NOTIFY lastTranscriptChanged)
    Q_PROPERTY(bool hudHidden READ hudHidden NOTIFY hudHiddenChanged)
    Q_PROPERTY(bool hotkeyHoldMode READ hotkeyHoldMode NOTIFY hotkeyHoldModeChanged)
    Q_PROPERTY(bool diagnosticLoggingEnabled READ diagnosticLoggingEnabled NOTIFY
                   diagnosticLoggingEnabledChanged)
    Q_PROPERTY(DictationLogRetention logRetention READ logRetention NOTIFY logRetentionChanged)
    Q_PROPERTY(
        bool voiceCommandsEnabled READ voiceCommandsEnabled NOTIFY voiceCommandsEnabledChanged)
    Q_PROPERTY(VoiceCommandPhrases voiceCommandPhrases READ voiceCommandPhrases NOTIFY
                   voiceCommandPhrasesChanged)
    Q_PROPERTY(bool polishEnabled READ polishEnabled NOTIFY polishEnabledChanged)
    Q_PROPERTY(std::optional<LiveAudioDiagnostic> audioDiagnostic READ audioDiagnostic NOTIFY
                   audioDiagnosticChanged)
    Q_PROPERTY(int inactivityTimeoutMinutes READ inactivityTimeoutMinutes NOTIFY
                   inactivityTimeoutMinutesChanged)

public:
    using AudioObserver = std::function<void(const QByteArray&)>;
    using Target = KeystrokeTyping::Target;

    // What the engine runs on; absent entries take the real clock, backends, audio devices,
    // speech model, X display and settings.
    struct Environment {
        std::shared_ptr<StreamClock> clock;
        std::function<std::shared_ptr<LiveDictationBackend>(const CloudDictationSession&,
                                                            AudioObserver)>
            makeCloudBackend;
        std::function<std::shared_ptr<LiveDictationBackend>()> makeLocalBackend;
        // The microphone counts as granted when a default input exists.
        std::function<bool()> microphoneGranted;
        // Speech recognition counts as granted when the on-device model is present.
        std::function<bool()> speechGranted;
        // Whether synthesised keystrokes can reach other windows (the display has XTest).
        std::function<bool()> accessibilityTrusted;
        std::function<bool(const RunningApplication&)> isTerminated;
        std::function<std::unique_ptr<GlobalHotkeyMonitor>()> makeHotkeyMonitor;
        // Calls back for every Return or keypad Enter pressed anywhere while it lives.
        std::function<std::unique_ptr<QObject>(std::function<void()> onReturn)>
            makeReturnKeyMonitor;
        // Where a meeting keeps its resume state; the application's settings when absent.
        std::function<std::unique_ptr<QSettings>()> makeMeetingDefaults;
    };

    static constexpr int watchdogTickSeconds = 5;
    static constexpr int stopWatchdogSeconds = 5;
    static constexpr int pauseDeafSeconds = 3;
    static constexpr int polishDelayMilliseconds = 1500;
    static constexpr double plainReleaseSilence = 60;
    static constexpr double newlineReleaseSilence = 30;

    DictationEngine(DictationPreferences& preferences, KeystrokeTyping& typer,
                    FrontmostAppTracker& frontmostTracker, DictationSpeechAnnouncing& announcer,
                    bool registerHotkey, Environment environment = {}, QObject* parent = nullptr);
    ~DictationEngine() override;

    // Published values.
    const QString& statusMessage() const { return statusMessage_; }
    bool isRecording() const { return isRecording_; }
    bool isTranscribing() const { return isTranscribing_; }
    bool isPaused() const { return isPaused_; }
    bool isMeetingRecording() const { return isMeetingRecording_; }
    const std::optional<QString>& meetingTopic() const { return meetingTopic_; }
    const HotkeyOption& selectedHotkey() const { return selectedHotkey_; }
    const QString& lastTranscript() const { return lastTranscript_; }
    bool hudHidden() const { return hudHidden_; }
    bool hotkeyHoldMode() const { return hotkeyHoldMode_; }
    bool diagnosticLoggingEnabled() const { return diagnosticLoggingEnabled_; }
    DictationLogRetention logRetention() const { return logRetention_; }
    bool voiceCommandsEnabled() const { return voiceCommandsEnabled_; }
    const VoiceCommandPhrases& voiceCommandPhrases() const { return voiceCommandPhrases_; }
    bool polishEnabled() const { return polishEnabled_; }
    const std::optional<LiveAudioDiagnostic>& audioDiagnostic() const { return audioDiagnostic_; }
    int inactivityTimeoutMinutes() const { return inactivityTimeoutMinutes_; }

    // Derived values.
    double inactivityTimeoutSeconds() const;
    QString menuBarSymbolName() const;
    bool menuBarRecordingActive() const;
    std::optional<QDateTime> meetingStartedAt() const;
    bool accessibilityGranted() const;
    MeetingRecorder* meetingRecorder() const { return meetingRecorder_.get(); }
    GlobalHotkeyMonitor& hotkeyMonitor() const { return *hotkeyMonitor_; }

    // Providers, asked afresh whenever their value is needed.
    std::function<std::optional<CloudDictationSession>()> cloudSessionProvider;
    std::function<std::shared_ptr<DictationPolishService>()> polishServiceProvider;
    std::function<std::optional<QString>()> polishContextProvider;
    std::function<std::shared_ptr<MeetingTopicSummarizing>()> meetingTopicSummarizerProvider;
    std::function<std::optional<qint32>()> currentFrontmostPidProvider;

    // Settings.
    void setHUDHidden(bool hidden);
    void setHotkeyHoldMode(bool on);
    void setDiagnosticLoggingEnabled(bool on);
    void setLogRetention(DictationLogRetention retention);
    void setVoiceCommandsEnabled(bool on);
    void setVoiceCommandPhrases(const VoiceCommandPhrases& phrases);
    void setPolishEnabled(bool on);
    void setInactivityTimeoutMinutes(int minutes);
    void updateHotkey(const HotkeyOption& option);
    // Linux desktops have no privacy pages to open: these only log.
    void openMicrophoneSettings();
    void openSpeechSettings();
    void openAccessibilitySettings();

    // Recording.
    void handleHotkeyPressed();
    void startRecording(DictationTrigger trigger);
    void stopRecording();
    void toggleMenuRecording();
    void stopFromHUD();
    void exitPause();
    void resumeTranscription();
    void handleBackendStatus(const LiveBackendStatus& status);
    void handleLiveTermination(const std::optional<DomainError>& error);
    void handleLiveChunk(const LiveTranscriptChunk& chunk, EffectiveDictationMode mode);

    // Meetings. Throws DictationError or MeetingFileError.
    void startMeetingRecording(const QString& transcriptPath,
                               const std::optional<QString>& audioPath, bool resuming);
    void stopMeetingRecording();

signals:
    void statusMessageChanged(const QString& value);
    void isRecordingChanged(bool value);
    void isTranscribingChanged(bool value);
    void isPausedChanged(bool value);
    void isMeetingRecordingChanged(bool value);
    void meetingTopicChanged(const std::optional<QString>& value);
    void selectedHotkeyChanged(const HotkeyOption& value);
    void lastTranscriptChanged(const QString& value);
    void hudHiddenChanged(bool value);
    void hotkeyHoldModeChanged(bool value);
    void diagnosticLoggingEnabledChanged(bool value);
    void logRetentionChanged(DictationLogRetention value);
    void voiceCommandsEnabledChanged(bool value);
    void voiceCommandPhrasesChanged(const VoiceCommandPhrases& value);
    void polishEnabledChanged(bool value);
    void audioDiagnosticChanged(const std::optional<LiveAudioDiagnostic>& value);
    void inactivityTimeoutMinutesChanged(int value);

private:
    // Every assignment of a published value is announced.
    template <typename T, typename Signal> void publish(T& field, T value, Signal signal) {
        field = std::move(value);
        emit(this->*signal)(field);
    }
    void setStatus(QString text) {
        publish(statusMessage_, std::move(text), &DictationEngine::statusMessageChanged);
    }
    void setRecording(bool on) { publish(isRecording_, on, &DictationEngine::isRecordingChanged); }
    void setTranscribing(bool on) {
        publish(isTranscribing_, on, &DictationEngine::isTranscribingChanged);
    }
    void setPaused(bool on) { publish(isPaused_, on, &DictationEngine::isPausedChanged); }
    void setLastTranscript(QString text) {
        publish(lastTranscript_, std::move(text), &DictationEngine::lastTranscriptChanged);
    }
    void setAudioDiagnostic(std::optional<LiveAudioDiagnostic> value) {
        publish(audioDiagnostic_, std::move(value), &DictationEngine::audioDiagnosticChanged);
    }
    void after(std::chrono::milliseconds delay, std::function<void()> work);
    // Runs the work on the GUI thread's next turn, unless the engine is gone by then.
    void hop(std::function<void()> work);
    QDateTime now() const;

    // Starting and stopping.
    void runStartSequence(DictationTrigger trigger);
    std::optional<EffectiveDictationMode> chooseBackend(std::shared_ptr<LiveDictationBackend>& out);
    void resetSegmentState();
    LiveDictationBackend::Callbacks backendCallbacks(quint64 generation,
                                                     EffectiveDictationMode mode);
    bool isCurrentBackend(quint64 generation) const;
    void finishStart(std::shared_ptr<LiveDictationBackend> backend, DictationTrigger trigger);
    QString stopHintForCurrentTrigger(DictationTrigger trigger) const;
    void armStopWatchdog();
    void startReturnKeyMonitor();
    void stopReturnKeyMonitor();
    void cancelSegmentWatchdog();

    // Session end, segment watchdog and re-aim.
    QString endOfSessionStatus(const std::optional<DomainError>& error);
    void startSegmentWatchdog();
    void scheduleWatchdogTick(quint64 generation);
    void segmentWatchdogTick();
    void beginSegmentIfReleased();
    void releaseTypingTarget();

    // Meetings.
    std::optional<QString> meetingTranscriptPath() const;
    void maybeSummarizeMeetingTopic(bool isFinal, const std::optional<QString>& transcriptPath);
    QCoro::Task<void> requestMeetingTopic(std::shared_ptr<MeetingTopicSummarizing> summarizer,
                                          QString transcript, bool isFinal,
                                          std::optional<QString> transcriptPath);
    void applyMeetingTopic(const QString& topic, bool isFinal,
                           const std::optional<QString>& transcriptPath);
    void handleMeetingChunk(const LiveTranscriptChunk& chunk);

    // Chunks.
    bool handleTranscriptionControl(const LiveTranscriptChunk& chunk);
    void handleCloudChunk(const LiveTranscriptChunk& chunk);
    bool isCloudRefinement(const QString& text) const;
    void typeCloudFinal(const QString& final, bool refinement);
    void rememberLineBreak(const QList<VoiceCommandAction>& actions, const QString& final);
    // Deletes and retypes only the differing end of old; returns the characters deleted and the
    // text typed.
    std::pair<qsizetype, QString> reconcileTail(const QString& old, const QString& replacement,
                                                const QString& branch);
    // The characters to delete from the end of old and the text to type after them.
    static std::pair<qsizetype, QString> tailDifference(const QString& old,
                                                        const QString& replacement);
    Target typingTarget() const;
    bool isLive(const Target& target) const;
    // Deletions go only to a live target: never to whatever window happens to have the focus.
    void deleteBackward(qsizetype count);
    void typeText(const QString& text);
    void removeTypedTail(qsizetype count);

    // On-device reconciliation.
    void handleLocalChunk(const LiveTranscriptChunk& chunk);
    void handleLocalBoundary();
    bool joinHeldBackWord(const QString& text, const QString& previous);
    void retypeActiveTail(const QString& newTail, const QString& branch);
    QString withCommittedSeparator(const QString& tail) const;
    void finishLocalChunk(bool isFinal);
    void commitLocalSegment(const QString& committedRaw);
    void commitLocalSegmentDeferring(const QString& committedRaw, const QString& deferredTrailing);
    QString localActiveRemainder(const QString& full) const;
    void setLocalCommitted(qsizetype units);

    // Voice commands, pause and polish.
    void applyVoiceCommand(const VoiceCommandAction& action);
    void enterPause();
    void schedulePolish(const QString& sentence, const QString& typedTailAfterRules,
                        std::shared_ptr<DictationPolishService> service, quint64 token);
    QCoro::Task<void> runPolish(QString sentence, QString typedTailAfterRules,
                                std::shared_ptr<DictationPolishService> service, quint64 token);
    void applyPolish(const QString& polished, const QString& original,
                     const QString& typedTailAfterRules);

    // The desktop the default checks ask, over one connection.
    std::shared_ptr<DesktopWindows> desktop_;
    Environment env_;
    DictationPreferences& preferences_;
    KeystrokeTyping& typer_;
    FrontmostAppTracker& frontmostTracker_;
    DictationSpeechAnnouncing& announcer_;
    std::unique_ptr<GlobalHotkeyMonitor> hotkeyMonitor_;

    QString statusMessage_ = QStringLiteral("Ready to dictate");
    bool isRecording_ = false;
    bool isTranscribing_ = false;
    bool isPaused_ = false;
    bool isMeetingRecording_ = false;
    std::optional<QString> meetingTopic_;
    HotkeyOption selectedHotkey_;
    QString lastTranscript_;
    bool hudHidden_ = false;
    bool hotkeyHoldMode_ = false;
    bool diagnosticLoggingEnabled_ = true;
    DictationLogRetention logRetention_ = DictationLogRetention::short_;
    bool voiceCommandsEnabled_ = true;
    VoiceCommandPhrases voiceCommandPhrases_;
    bool polishEnabled_ = false;
    std::optional<LiveAudioDiagnostic> audioDiagnostic_;
    int inactivityTimeoutMinutes_ = 15;

    std::optional<QDateTime> ignoreChunksUntil_;
    quint64 stopWatchdogToken_ = 0;
    bool startInFlight_ = false;
    std::unique_ptr<QSettings> meetingDefaults_;
    std::unique_ptr<MeetingRecorder> meetingRecorder_;
    QString meetingTranscriptSoFar_;
    MeetingSummaryGate meetingSummaryGate_;
    quint64 meetingSummaryToken_ = 0;
    std::optional<DictationTrigger> recordingTrigger_;
    quint64 polishToken_ = 0;
    std::shared_ptr<LiveDictationBackend> activeBackend_;
    // Callbacks of any other backend than the one of this generation are ignored.
    quint64 backendGeneration_ = 0;
    QString typedSoFar_;
    QString lastCloudFinalText_;
    QString lastLocalFull_;
    QString localBaseline_;
    qsizetype localCommittedLen_ = 0;
    // The committed part's length in code units, so that no chunk walks the whole typed text.
    qsizetype localCommittedUnits_ = 0;
    QStringList localCommittedWords_;
    QString localPendingCommandPrefix_;
    bool suppressNextLeadingSpace_ = false;
    std::optional<QDateTime> lastSpeechAt_;
    bool endedWithNewline_ = false;
    bool targetReleasedForReaim_ = false;
    // A tick of another generation does nothing: that is how the segment watchdog is cancelled.
    quint64 segmentWatchdogGeneration_ = 0;
    bool stoppedForInactivity_ = false;
    std::unique_ptr<QObject> returnKeyMonitor_;
    Target sessionTargetApp_;
};

} // namespace dictation
