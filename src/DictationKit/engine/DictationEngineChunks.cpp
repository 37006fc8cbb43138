// Live transcript chunks: the filters, the spoken pause and resume, the cloud path, and the typing
// rules the other chunk paths share.
#include "DictationKit/engine/DictationEngine.h"

#include "DictationKit/commands/DictationSpeechAnnouncing.h"
#include "DictationKit/commands/VoiceCommandProcessor.h"
#include "DictationKit/desktop/FrontmostAppTracker.h"
#include "DictationKit/desktop/KeystrokeTyper.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/log/DictationLogging.h"
#include "DictationKit/polish/DictationPolishService.h"
#include "DictationKit/text/CloudRestatementGuard.h"
#include "DictationKit/text/TranscriptCleanup.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QJsonArray>

namespace dictation {

namespace {

using pelicarte::GraphemeText::count;

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

// Letters and digits are logged as themselves and function keys as f plus their number; the
// remaining kinds go through the name table.
QString describe(const KeyboardKey& key) {
    using Kind = KeyboardKey::Kind;
    switch (key.kind) {
    case Kind::letter:
    case Kind::digit:
        return key.character;
    case Kind::fkey:
        return QStringLiteral("f%1").arg(key.number);
    default:
        break;
    }
    // The named keys, in the order of their kinds from escape on.
    static const QStringList names{"escape",        "return", "tab",    "space",    "backspace",
                                   "forwardDelete", "left",   "right",  "up",       "down",
                                   "home",          "end",    "pageUp", "pageDown", "backtick"};
    // The index is the distance from escape, so escape gives 0 and the table must keep the order
    // of the enum. An index outside the table yields an empty string instead of failing.
    return names.value(int(key.kind) - int(Kind::escape));
}

// A readable form of an action for the diagnostics: its case name and its value.
QString describe(const VoiceCommandAction& action) {
    using Kind = VoiceCommandAction::Kind;
    switch (action.kind) {
    case Kind::pressKey: {
        QStringList parts;
        for (const KeyboardModifier modifier : action.combo.modifiers)
            parts.append(rawValue(modifier));
        parts.append(describe(action.combo.key));
        return QStringLiteral("pressKey(%1)").arg(parts.join(u'+'));
    }
    case Kind::switchToApp:
        return QStringLiteral("switchToApp(%1)").arg(action.text);
    case Kind::typeLiteral:
        return QStringLiteral("typeLiteral(%1)").arg(action.text);
    case Kind::pressReturn:
        return QStringLiteral("pressReturn");
    case Kind::deleteWord:
        return QStringLiteral("deleteWord");
    case Kind::deleteSentence:
        return QStringLiteral("deleteSentence");
    case Kind::switchWindowsForward:
        return QStringLiteral("switchWindowsForward");
    case Kind::switchWindowsBackward:
        return QStringLiteral("switchWindowsBackward");
    }
    return {};
}

// A Return with a modifier held does not count, since shortcuts such as command and Return need
// not break the line. A bare Return sent as a key combination counts the same as pressReturn.
bool endsALine(const VoiceCommandAction& action) {
    return action.kind == VoiceCommandAction::Kind::pressReturn ||
           (action.kind == VoiceCommandAction::Kind::pressKey && action.combo.modifiers.empty() &&
            action.combo.key.kind == KeyboardKey::Kind::returnKey);
}

} // namespace

void DictationEngine::handleLiveChunk(const LiveTranscriptChunk& chunk,
                                      EffectiveDictationMode mode) {
    // Logged ahead of the filters, so chunks that are dropped below still show up in the
    // diagnostics.
    DictationDiagnosticLog::log(QStringLiteral("chunk_in"), {{"mode", text(mode)},
                                                             {"is_final", chunk.isFinal},
                                                             {"speech_final", chunk.speechFinal},
                                                             {"text", chunk.text},
                                                             {"text_len", count(chunk.text)}});
    // While an announcement is being spoken the microphone can pick it up. The pause announcement
    // itself contains “please resume”, so without this test it could be typed or could end the
    // pause it announces.
    if (announcer_.isSpeaking())
        return;
    // enterPause sets this deadline. A chunk arriving exactly at the deadline passes.
    if (ignoreChunksUntil_ && now() < *ignoreChunksUntil_)
        return;
    // Chunks without text do not count as speech. This runs before the pause test, so speech heard
    // while paused still refreshes the time.
    if (!chunk.text.isEmpty()) {
        lastSpeechAt_ = now();
        beginSegmentIfReleased();
    }
    // The control test has to come first: with isPaused_ tested first, a paused engine would
    // return before it could hear the resume phrase.
    if (handleTranscriptionControl(chunk) || isPaused_)
        return;
    // A running meeting takes the chunk whatever the mode is, so its speech goes to the transcript
    // and is not typed.
    if (meetingRecorder_)
        handleMeetingChunk(chunk);
    else if (mode == EffectiveDictationMode::local)
        handleLocalChunk(chunk);
    else
        handleCloudChunk(chunk);
}

// True when the chunk paused or resumed dictation.
bool DictationEngine::handleTranscriptionControl(const LiveTranscriptChunk& chunk) {
    // The control phrases wait for the end of the utterance, so a half-heard phrase in an interim
    // chunk changes nothing.
    if (!voiceCommandsEnabled_ || !chunk.speechFinal)
        return false;
    const auto control = VoiceCommandProcessor::transcriptionControl(chunk.text);
    // Asking for the state dictation is already in returns false. “Resume” while running then goes
    // on as ordinary text, and “pause” while paused is dropped by the caller's isPaused_ test.
    if (control == TranscriptionControl::resume && isPaused_) {
        exitPause();
        return true;
    }
    if (control == TranscriptionControl::pause && !isPaused_) {
        enterPause();
        return true;
    }
    return false;
}

void DictationEngine::handleCloudChunk(const LiveTranscriptChunk& chunk) {
    // Even an interim chunk makes earlier polish requests stale. They compare their token before
    // sending and again before applying, so a late answer cannot rewrite text while the user
    // speaks on.
    ++polishToken_;
    if (!chunk.isFinal) {
        setStatus(QStringLiteral("Listening — ") + chunk.text + QStringLiteral("…"));
        return;
    }
    // A final equal to the last remembered one is dropped before typing and before command
    // processing, so a repeat neither doubles the text nor runs its commands again.
    if (chunk.text == lastCloudFinalText_) {
        setStatus(QStringLiteral("Listening…"));
        return;
    }
    // Decided before typing, because lastCloudFinalText_ is overwritten below once the new text is
    // out.
    const bool refinement = isCloudRefinement(chunk.text);
    QString cleaned = TranscriptCleanup::clean(chunk.text);
    QList<VoiceCommandAction> actions;
    // A final that does not end the utterance may be followed by a refined version of the same
    // words. Running commands here as well would carry them out twice.
    if (voiceCommandsEnabled_ && chunk.speechFinal) {
        VoiceCommandResult result =
            VoiceCommandProcessor::process(cleaned, true, voiceCommandPhrases_);
        cleaned = std::move(result.textToType);
        actions = std::move(result.actions);
        if (!actions.isEmpty()) {
            QJsonArray described;
            for (const VoiceCommandAction& action : actions)
                described.append(describe(action));
            DictationDiagnosticLog::log(QStringLiteral("voice_commands"), {{"actions", described}});
        }
    }
    const QString final = KeystrokeTyper::applyVoiceCommands(cleaned);
    // An empty result, such as a chunk that held just a command, leaves the remembered final
    // alone.
    if (!final.isEmpty()) {
        typeCloudFinal(final, refinement);
        lastCloudFinalText_ = final;
    }
    // Actions follow the text so that a Return or a deletion works on what was just typed. They
    // must also follow the assignment above, because typeLiteral clears lastCloudFinalText_ and
    // that has to last.
    for (const VoiceCommandAction& action : actions)
        applyVoiceCommand(action);
    rememberLineBreak(actions, final);
    setLastTranscript(typedSoFar_);
    setStatus(chunk.speechFinal
                  ? QStringLiteral("Typed \"") + final + u'"'
                  : QStringLiteral("Listening — ") + typedSoFar_ + QStringLiteral("…"));
    // Polish needs a finished utterance with text. An action above may already have changed the
    // end of typedSoFar_; applyPolish checks for that.
    if (!chunk.speechFinal || final.isEmpty() || !polishEnabled_)
        return;
    // The token passed on is the one raised at the top of this method, so the next cloud chunk
    // invalidates the request.
    if (auto service = polishServiceProvider())
        schedulePolish(final, final, std::move(service), polishToken_);
}

// Tells whether a new final restates the last one, in which case the typed tail is corrected
// rather than extended. Letter case is ignored.
bool DictationEngine::isCloudRefinement(const QString& text) const {
    if (lastCloudFinalText_.isEmpty())
        return false;
    const QString previous = lastCloudFinalText_.toLower();
    const QString current = text.toLower();
    // The plain case is growth: after “hello world”, “Hello world today” is a refinement.
    if (!previous.isEmpty() && current.startsWith(previous))
        return true;
    const qsizetype shared = pelicarte::GraphemeText::commonPrefixOffset(previous, current);
    return count(QStringView(previous).first(shared)) > 4;
}

void DictationEngine::typeCloudFinal(const QString& final, bool refinement) {
    if (refinement) {
        // Turning “see you at too” into “see you at two” deletes two characters and types “wo”.
        // reconcileTail only sends the keystrokes, so the record is brought into line here by the
        // same amounts. No space is added, as the text continues what is there.
        const auto [deleted, typed] =
            reconcileTail(lastCloudFinalText_, final, QStringLiteral("refine"));
        removeTypedTail(deleted);
        typedSoFar_ += typed;
        return;
    }
    QString segment =
        CloudRestatementGuard::newSegmentToType({.typedSoFar = typedSoFar_, .candidate = final});
    // Nothing is left to type when the guard finds no new part in the candidate.
    if (segment.isEmpty()) {
        DictationDiagnosticLog::log(QStringLiteral("typed_skip_restatement"), {{"text", final}});
        return;
    }
    // Segments are parted by one space, except at the very start, after a typed literal, or beside
    // a line break on either side.
    if (!typedSoFar_.isEmpty() && !suppressNextLeadingSpace_ && !isLineBreak(segment.front()) &&
        !isLineBreak(typedSoFar_.back()))
        segment.prepend(u' ');
    typeText(segment);
    typedSoFar_ += segment;
    // Cleared once a new segment is typed. A skipped restatement or a refinement leaves the
    // request standing for the next segment.
    suppressNextLeadingSpace_ = false;
    DictationDiagnosticLog::log(QStringLiteral("typed_text"),
                                {{"text", segment}, {"branch", QStringLiteral("new")}});
}

// A line-ending action outranks the text because it runs after it. With neither action nor text
// the flag keeps its value.
void DictationEngine::rememberLineBreak(const QList<VoiceCommandAction>& actions,
                                        const QString& final) {
    if (std::any_of(actions.begin(), actions.end(), endsALine))
        endedWithNewline_ = true;
    else if (!final.isEmpty())
        endedWithNewline_ = final.contains(u'\n');
}

// Changes the target's text from old to replacement and returns what was deleted and typed. It
// assumes old stands directly before the cursor, and it leaves typedSoFar_ for the caller to
// update.
std::pair<qsizetype, QString> DictationEngine::reconcileTail(const QString& old,
                                                             const QString& replacement,
                                                             const QString& branch) {
    if (replacement == old)
        return {0, {}};
    const auto [deleted, inserted] = tailDifference(old, replacement);
    // Deletion comes first, since both steps work at the cursor and typing first would have the
    // new text deleted.
    if (deleted > 0) {
        deleteBackward(deleted);
        QJsonObject data{{"count", deleted}};
        if (branch != QStringLiteral("refine"))
            data.insert("branch", branch);
        DictationDiagnosticLog::log(QStringLiteral("typed_delete"), data);
    }
    if (!inserted.isEmpty()) {
        typeText(inserted);
        DictationDiagnosticLog::log(QStringLiteral("typed_text"),
                                    {{"text", inserted}, {"branch", branch}});
    }
    return {deleted, inserted};
}

std::pair<qsizetype, QString> DictationEngine::tailDifference(const QString& old,
                                                              const QString& replacement) {
    const qsizetype shared = pelicarte::GraphemeText::commonPrefixOffset(old, replacement);
    return {count(QStringView(old).sliced(shared)), replacement.sliced(shared)};
}

// The session's app is kept as long as it runs, so switching windows does not redirect typing. The
// fallback may be null or no longer running, which is why the deleting methods test it with
// isLive.
DictationEngine::Target DictationEngine::typingTarget() const {
    if (isLive(sessionTargetApp_))
        return sessionTargetApp_;
    return frontmostTracker_.lastNonSelfApp();
}

bool DictationEngine::isLive(const Target& target) const {
    return target && !env_.isTerminated(*target);
}

void DictationEngine::deleteBackward(qsizetype count) {
    const Target target = typingTarget();
    // Without a live target the backspaces are dropped with a warning rather than sent elsewhere.
    if (!isLive(target)) {
        qCWarning(dictationLog) << "Skipped deleting" << count
                                << "characters: the typing target is gone";
        return;
    }
    typer_.deleteBackward(int(count), target);
}

void DictationEngine::typeText(const QString& text) {
    typer_.type(text, typingTarget());
}

void DictationEngine::removeTypedTail(qsizetype count) {
    // The count is in visible characters and must be turned into a UTF-16 offset. Cutting by the
    // raw count could split an emoji that takes two units.
    if (count > 0)
        typedSoFar_.truncate(pelicarte::GraphemeText::offsetBeforeLast(typedSoFar_, count));
}

} // namespace dictation
