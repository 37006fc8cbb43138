// Starting and stopping a recording, the end of a session, the segment watchdog and the re-aim.
#include "DictationKit/engine/DictationEngine.h"

#include "DictationKit/backend/DictationDecisions.h"
#include "DictationKit/desktop/FrontmostAppTracker.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/log/DictationLogging.h"
#include "DictationKit/meeting/MeetingRecorder.h"

#include "PelicarteCore/dictation/GraphemeText.h"

namespace dictation {

namespace {

QString bundleIdentifierOf(const KeystrokeTyping::Target& application) {
    return application ? application->bundleIdentifier : QString();
}

QString statusKindText(const LiveBackendStatus& status) {
    if (status.kind == LiveBackendStatus::Kind::reconnected)
        return QStringLiteral("reconnected");
    return QStringLiteral("reconnecting(attempt: %1, maxAttempts: %2)")
        .arg(status.attempt)
        .arg(status.maxAttempts);
}

// The sentence a failed start shows: the library's own errors have theirs.
QString startFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (DictationError error) {
        return errorDescription(error);
    } catch (const DomainError& error) {
        return error.description;
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("Dictation could not start.");
    }
}

} // namespace

void DictationEngine::handleHotkeyPressed() {
    if (!hotkeyHoldMode_ && isRecording_) {
        stopRecording();
        return;
    }
    if (isRecording_)
        return;
    startRecording(DictationTrigger::hotkey);
}

void DictationEngine::startRecording(DictationTrigger trigger) {
    if (isRecording_ || isTranscribing_ || startInFlight_)
        return;
    // Set before the hop, because isRecording_ turns true only in finishStart. A second press that
    // arrives before the queued start has run finds this flag and returns, so two starts cannot
    // overlap.
    startInFlight_ = true;
    const QPointer<DictationEngine> self(this);
    hop([self, trigger] {
        self->runStartSequence(trigger);
        self->startInFlight_ = false;
    });
}

void DictationEngine::runStartSequence(DictationTrigger trigger) {
    if (!env_.microphoneGranted()) {
        setStatus(errorDescription(DictationError::microphonePermissionDenied));
        return;
    }
    std::shared_ptr<LiveDictationBackend> backend;
    const auto mode = chooseBackend(backend);
    if (!mode)
        return;
    resetSegmentState();
    sessionTargetApp_ = frontmostTracker_.lastNonSelfApp();
    DictationDiagnosticLog::log(QStringLiteral("session_start"),
                                {{"mode", text(*mode)},
                                 {"trigger", text(trigger)},
                                 {"target_app", bundleIdentifierOf(sessionTargetApp_)}});
    // Callbacks made for this session carry this number. A backend from session 4 that reports
    // after session 5 has begun compares 4 with 5 in isCurrentBackend, and its report is dropped.
    const quint64 generation = ++backendGeneration_;
    const QPointer<DictationEngine> self(this);
    // The generation is checked twice, when the backend reports and again after the hop, because
    // the session may have ended or been replaced in between. The status is captured by value, as
    // the reference need not outlive the call.
    backend->setStatusHandler([self, generation](const LiveBackendStatus& status) {
        if (self && self->isCurrentBackend(generation))
            self->hop([self, generation, status] {
                if (self->isCurrentBackend(generation))
                    self->handleBackendStatus(status);
            });
    });
    // The backend counts as current while it starts, so that it can report at once.
    activeBackend_ = backend;
    try {
        backend->start(backendCallbacks(generation, *mode));
    } catch (...) {
        // Clearing the backend makes isCurrentBackend false, so callbacks that the failed start
        // has already queued do nothing when their turn comes.
        activeBackend_.reset();
        setStatus(startFailureText(std::current_exception()));
        return;
    }
    finishStart(std::move(backend), trigger);
}

// An available cloud session wins and needs no speech permission; only the local path asks for it.
// When that permission is missing the reason goes to the status, out is left as it was and the
// result is empty.
std::optional<EffectiveDictationMode>
DictationEngine::chooseBackend(std::shared_ptr<LiveDictationBackend>& out) {
    if (const auto session = cloudSessionProvider()) {
        AudioObserver observer;
        if (meetingRecorder_) {
            const QPointer<DictationEngine> self(this);
            // The raw pointer serves as an identity until it has been compared with the recorder
            // the engine holds; only after a match is it dereferenced. Without a meeting recorder
            // the observer stays an empty function.
            MeetingRecorder* recorder = meetingRecorder_.get();
            observer = [self, recorder](const QByteArray& audio) {
                if (self)
                    self->hop([self, recorder, audio] {
                        // Only the meeting the audio was meant for takes it.
                        if (self->meetingRecorder_.get() == recorder)
                            recorder->appendAudio(audio);
                    });
            };
        }
        out = env_.makeCloudBackend(*session, std::move(observer));
        return EffectiveDictationMode::cloud;
    }
    if (!env_.speechGranted()) {
        setStatus(errorDescription(DictationError::speechPermissionDenied));
        return std::nullopt;
    }
    out = env_.makeLocalBackend();
    return EffectiveDictationMode::local;
}

void DictationEngine::resetSegmentState() {
    typedSoFar_.clear();
    setLastTranscript({});
    lastCloudFinalText_.clear();
    lastLocalFull_.clear();
    localBaseline_.clear();
    localPendingCommandPrefix_.clear();
    setLocalCommitted(0);
    localCommittedWords_.clear();
    suppressNextLeadingSpace_ = false;
    setPaused(false);
    ignoreChunksUntil_.reset();
}

LiveDictationBackend::Callbacks DictationEngine::backendCallbacks(quint64 generation,
                                                                  EffectiveDictationMode mode) {
    const QPointer<DictationEngine> self(this);
    // Each callback waits for the GUI thread's next turn and then acts only for this backend.
    auto whenCurrent = [self, generation](std::function<void()> work) {
        if (self)
            self->hop([self, generation, work = std::move(work)] {
                if (self->isCurrentBackend(generation))
                    work();
            });
    };
    // The chunk, error and diagnostic are copied into the queued work, since it runs after the
    // backend's call has returned. An error and a normal completion both end in
    // handleLiveTermination, which clears the backend, so whichever comes second is dropped.
    return {
        .onChunk =
            [self, whenCurrent, mode](const LiveTranscriptChunk& chunk) {
                whenCurrent([self, chunk, mode] { self->handleLiveChunk(chunk, mode); });
            },
        .onError =
            [self, whenCurrent](const DomainError& error) {
                whenCurrent([self, error] { self->handleLiveTermination(error); });
            },
        .onComplete =
            [self, whenCurrent] {
                whenCurrent([self] { self->handleLiveTermination(std::nullopt); });
            },
        .onDiagnostic =
            [self, whenCurrent](const LiveAudioDiagnostic& diagnostic) {
                whenCurrent([self, diagnostic] { self->setAudioDiagnostic(diagnostic); });
            },
    };
}

bool DictationEngine::isCurrentBackend(quint64 generation) const {
    return activeBackend_ && generation == backendGeneration_;
}

void DictationEngine::finishStart(std::shared_ptr<LiveDictationBackend> backend,
                                  DictationTrigger trigger) {
    activeBackend_ = std::move(backend);
    recordingTrigger_ = trigger;
    setRecording(true);
    setStatus(stopHintForCurrentTrigger(trigger));
    // This clears endedWithNewline_ and restarts the silence clock, so it comes before the key
    // monitor that may set that flag again.
    startSegmentWatchdog();
    stopReturnKeyMonitor();
    startReturnKeyMonitor();
}

QString DictationEngine::stopHintForCurrentTrigger(DictationTrigger trigger) const {
    const QString lead =
        QStringLiteral("Listening — speak now. Words appear in the active app as you talk. ");
    if (trigger == DictationTrigger::menu)
        return lead + QStringLiteral("Click Stop when done.");
    return lead + (hotkeyHoldMode_ ? QStringLiteral("Release the shortcut to stop.")
                                   : QStringLiteral("Tap the shortcut again to stop."));
}

void DictationEngine::startReturnKeyMonitor() {
    const QPointer<DictationEngine> self(this);
    // Return only sets a flag that segmentWatchdogTick hands to the release decision. A press
    // whose hop runs after the recording has stopped is ignored by the isRecording_ test.
    returnKeyMonitor_ = env_.makeReturnKeyMonitor([self] {
        if (self)
            self->hop([self] {
                if (self->isRecording_)
                    self->endedWithNewline_ = true;
            });
    });
}

void DictationEngine::stopReturnKeyMonitor() {
    returnKeyMonitor_.reset();
}

void DictationEngine::stopRecording() {
    if (!isRecording_)
        return;
    // Recording goes false first, which makes a second stop return at the guard above. The backend
    // stays current after its stop, so chunks it sends while finishing still pass
    // isCurrentBackend; handleLiveTermination ends the session when completion or an error is
    // reported.
    setRecording(false);
    setTranscribing(true);
    setStatus(QStringLiteral("Finishing up…"));
    recordingTrigger_.reset();
    setAudioDiagnostic(std::nullopt);
    cancelSegmentWatchdog();
    stopReturnKeyMonitor();
    if (activeBackend_)
        activeBackend_->stop();
    armStopWatchdog();
}

// Ends a session whose backend stays silent after its stop, which would otherwise leave
// isTranscribing_ true and block startRecording. Each stop takes a new token, so a timer from an
// earlier stop does not cut a later one short. A normal termination clears isTranscribing_ and the
// timer then does nothing.
void DictationEngine::armStopWatchdog() {
    const quint64 token = ++stopWatchdogToken_;
    after(std::chrono::seconds(stopWatchdogSeconds), [this, token] {
        if (stopWatchdogToken_ != token || !isTranscribing_)
            return;
        qCCritical(dictationLog) << "stopRecording watchdog fired after 5s — backend never sent "
                                    "onComplete/onError; force-clearing isTranscribing";
        handleLiveTermination(std::nullopt);
    });
}

void DictationEngine::toggleMenuRecording() {
    if (isRecording_) {
        stopRecording();
        return;
    }
    // While isTranscribing_ is true startRecording returns at once, so a menu click during the
    // finishing phase first ends that session here. Dropping the backend makes its late callbacks
    // fail isCurrentBackend.
    if (isTranscribing_) {
        qCCritical(dictationLog)
            << "toggleMenuRecording: clearing stuck isTranscribing=true so Start can proceed";
        DictationDiagnosticLog::log(
            QStringLiteral("session_end"),
            {{"error", QStringLiteral("force-cleared stuck Finishing up state")},
             {"had_error", true},
             {"typed_chars", pelicarte::GraphemeText::count(typedSoFar_)}});
        setTranscribing(false);
        activeBackend_.reset();
    }
    startRecording(DictationTrigger::menu);
}

void DictationEngine::stopFromHUD() {
    if (isMeetingRecording_)
        stopMeetingRecording();
    else if (isRecording_)
        stopRecording();
}

void DictationEngine::exitPause() {
    setPaused(false);
    ignoreChunksUntil_.reset();
    setStatus(QStringLiteral("Resumed — listening."));
    DictationDiagnosticLog::log(QStringLiteral("transcription_resumed"));
    lastCloudFinalText_.clear();
    suppressNextLeadingSpace_ = false;
    endedWithNewline_ = false;
}

void DictationEngine::resumeTranscription() {
    if (isPaused_)
        exitPause();
}

void DictationEngine::handleBackendStatus(const LiveBackendStatus& status) {
    setStatus(status.message);
    DictationDiagnosticLog::log(QStringLiteral("backend_status"),
                                {{"kind", statusKindText(status)}, {"message", status.message}});
}

// The common end for completion, error and the stop timeout; it also serves a backend that ends by
// itself, with no stopRecording before it. typedSoFar_ is kept, because the log entry and the
// status below still read it; resetSegmentState clears it at the next start.
void DictationEngine::handleLiveTermination(const std::optional<DomainError>& error) {
    setRecording(false);
    setTranscribing(false);
    activeBackend_.reset();
    setAudioDiagnostic(std::nullopt);
    sessionTargetApp_.reset();
    targetReleasedForReaim_ = false;
    localPendingCommandPrefix_.clear();
    setPaused(false);
    ignoreChunksUntil_.reset();
    cancelSegmentWatchdog();
    stopReturnKeyMonitor();
    ++polishToken_;
    DictationDiagnosticLog::log(QStringLiteral("session_end"),
                                {{"had_error", error.has_value()},
                                 {"error", error ? error->description : QString()},
                                 {"typed_chars", pelicarte::GraphemeText::count(typedSoFar_)}});
    setStatus(endOfSessionStatus(error));
}

// The first matching reason wins: an error, then the inactivity stop, then an empty transcript,
// then success. The inactivity flag is consumed when its sentence is built; if an error came
// first, startSegmentWatchdog clears it at the next start. A setting of 0 minutes reads as 1 in
// the sentence.
QString DictationEngine::endOfSessionStatus(const std::optional<DomainError>& error) {
    if (error)
        return error->description;
    if (stoppedForInactivity_) {
        stoppedForInactivity_ = false;
        return QStringLiteral(
                   "Stopped after %1 min of silence. Tap your shortcut to dictate again.")
            .arg(std::max(inactivityTimeoutMinutes_, 1));
    }
    if (typedSoFar_.isEmpty())
        return accessibilityGranted()
                   ? QStringLiteral("No speech detected — try again.")
                   : QStringLiteral("No text inserted. Typing into other apps needs an X11 "
                                    "session with the XTest extension.");
    return QStringLiteral("Done — typed your dictation into the active app.");
}

// Pending timers are not cancelled but outdated: a tick scheduled with generation 7 finds 8 when
// it fires and returns without scheduling another.
void DictationEngine::cancelSegmentWatchdog() {
    ++segmentWatchdogGeneration_;
}

void DictationEngine::startSegmentWatchdog() {
    cancelSegmentWatchdog();
    lastSpeechAt_ = now();
    endedWithNewline_ = false;
    targetReleasedForReaim_ = false;
    stoppedForInactivity_ = false;
    scheduleWatchdogTick(segmentWatchdogGeneration_);
}

void DictationEngine::scheduleWatchdogTick(quint64 generation) {
    after(std::chrono::seconds(watchdogTickSeconds), [this, generation] {
        if (generation != segmentWatchdogGeneration_ || !isRecording_)
            return;
        segmentWatchdogTick();
        // The tick may have called stopRecording, which raises the generation, so the chain must
        // end here and not queue a further tick.
        if (generation == segmentWatchdogGeneration_)
            scheduleWatchdogTick(generation);
    });
}

void DictationEngine::segmentWatchdogTick() {
    const QDateTime at = now();
    if (isMeetingRecording_)
        maybeSummarizeMeetingTopic(false, meetingTranscriptPath());
    std::optional<qint32> targetPid;
    if (isLive(sessionTargetApp_))
        targetPid = qint32(sessionTargetApp_->pid);
    // Restarting the silence clock here means that time covered by this exemption does not count
    // later: once it ends, the full timeout must pass again. The return also skips the target
    // release below.
    if (shouldSkipInactivityStop({.sessionTargetPid = targetPid,
                                  .currentFrontmostPid = currentFrontmostPidProvider()})) {
        lastSpeechAt_ = at;
        return;
    }
    // A timeout of zero or less turns the inactivity stop off. The flag is set before
    // stopRecording so that the final status can name the silence as the cause.
    if (inactivityTimeoutSeconds() > 0 &&
        shouldStopForInactivity(lastSpeechAt_, at, inactivityTimeoutSeconds())) {
        stoppedForInactivity_ = true;
        DictationDiagnosticLog::log(QStringLiteral("inactivity_stop"),
                                    {{"minutes", std::max(inactivityTimeoutMinutes_, 1)}});
        stopRecording();
        return;
    }
    if (!sessionTargetApp_)
        return;
    if (shouldReleaseTypingTarget({.lastSpeechAt = lastSpeechAt_,
                                   .now = at,
                                   .endedWithNewline = endedWithNewline_,
                                   .plainSilence = plainReleaseSilence,
                                   .newlineSilence = newlineReleaseSilence})) {
        DictationDiagnosticLog::log(QStringLiteral("target_released"),
                                    {{"after_newline", endedWithNewline_}});
        // Only the target is dropped; the recording goes on and the segment's text is kept until
        // beginSegmentIfReleased picks a new target. Until then later ticks return at the
        // empty-target test above.
        sessionTargetApp_.reset();
        targetReleasedForReaim_ = true;
        ++polishToken_;
    }
}

void DictationEngine::beginSegmentIfReleased() {
    if (!targetReleasedForReaim_)
        return;
    targetReleasedForReaim_ = false;
    sessionTargetApp_ = frontmostTracker_.lastNonSelfApp();
    typedSoFar_.clear();
    lastCloudFinalText_.clear();
    // The local text so far becomes the baseline of the new segment, and the committed count
    // restarts at 0 to go with it. Were only one of the two changed, they would refer to different
    // segments.
    localBaseline_ = lastLocalFull_;
    setLocalCommitted(0);
    localCommittedWords_.clear();
    localPendingCommandPrefix_.clear();
    setLastTranscript({});
    endedWithNewline_ = false;
    DictationDiagnosticLog::log(QStringLiteral("segment_reaim"),
                                {{"target_app", bundleIdentifierOf(sessionTargetApp_)}});
}

// After a successful switch to another application by voice.
void DictationEngine::releaseTypingTarget() {
    sessionTargetApp_.reset();
    targetReleasedForReaim_ = true;
    typedSoFar_.clear();
    lastCloudFinalText_.clear();
    suppressNextLeadingSpace_ = false;
}

} // namespace dictation
