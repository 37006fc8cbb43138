// Voice commands carried out against the typing target, the spoken pause, and polish requests.
#include "DictationKit/engine/DictationEngine.h"

#include "DictationKit/commands/DictationSpeechAnnouncing.h"
#include "DictationKit/desktop/KeystrokeTyper.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/log/DictationLogging.h"
#include "DictationKit/polish/DictationPolishService.h"
#include "DictationKit/polish/PolishTransferError.h"

#include "PelicarteCore/dictation/GraphemeText.h"

namespace dictation {

namespace {

using pelicarte::GraphemeText::count;

KeyCombo windowSwitch(bool backward) {
    // Command and backtick goes forward through an app's windows; adding shift reverses the
    // direction.
    KeyCombo combo{{KeyboardModifier::command}, KeyboardKey::plain(KeyboardKey::Kind::backtick)};
    if (backward)
        combo.modifiers.insert(KeyboardModifier::shift);
    return combo;
}

// Leading white space goes, then the last word; white space before that word stays.
QString trimmedAfterDeleteWord(const QString& typed) {
    // For “ one two” the start moves to 1 and the end back to just after the second space, leaving
    // “one ”. The end never passes the start, so text of nothing but white space gives an empty
    // string.
    qsizetype start = 0;
    while (start < typed.size() && typed.at(start).isSpace())
        ++start;
    qsizetype end = typed.size();
    while (end > start && !typed.at(end - 1).isSpace())
        --end;
    return typed.sliced(start, end - start);
}

// Call this with a captured exception, as rethrowing a null pointer is undefined.
QString failureText(std::exception_ptr failure) {
    try {
        // Handlers are tried from top to bottom, so the types with their own description stand
        // before the general std::exception.
        std::rethrow_exception(failure);
    } catch (const PolishTransferError& error) {
        return error.description();
    } catch (const DomainError& error) {
        return error.description;
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

void DictationEngine::applyVoiceCommand(const VoiceCommandAction& action) {
    using Kind = VoiceCommandAction::Kind;
    switch (action.kind) {
    case Kind::pressKey:
        typer_.pressKeyCombo(action.combo, typingTarget());
        return;
    case Kind::switchToApp: {
        const bool activated = typer_.activateApp(action.text);
        // The target is released only when the app was really activated. Without a match the
        // session keeps typing where it was, and the log gives the reason.
        if (activated)
            releaseTypingTarget();
        DictationDiagnosticLog::log(
            QStringLiteral("target_released"),
            {{"reason", activated ? QStringLiteral("switch_to_app")
                                  : QStringLiteral("switch_to_app_no_match")},
             {"app", action.text}});
        return;
    }
    case Kind::typeLiteral:
        typeText(action.text);
        typedSoFar_ += action.text;
        // Forgetting the last final stops the next chunk from being taken as its refinement, which
        // would send backspaces into the literal.
        lastCloudFinalText_.clear();
        // The next segment joins directly: after a literal “(”, the word “hello” gives “(hello”.
        suppressNextLeadingSpace_ = true;
        DictationDiagnosticLog::log(QStringLiteral("typed_text"),
                                    {{"text", action.text}, {"branch", QStringLiteral("literal")}});
        return;
    case Kind::pressReturn:
        // The line break is not added to typedSoFar_; rememberLineBreak notes it from the action.
        typer_.pressReturn(typingTarget());
        return;
    case Kind::deleteWord: {
        const Target target = typingTarget();
        if (isLive(target))
            typer_.deletePreviousWord(target);
        else
            qCWarning(dictationLog) << "Skipped deleting a word: the typing target is gone";
        // The record is trimmed to follow the target, because later corrections work out their
        // backspaces from it.
        if (!typedSoFar_.isEmpty())
            typedSoFar_ = trimmedAfterDeleteWord(typedSoFar_);
        return;
    }
    case Kind::deleteSentence: {
        // The length is measured on the engine's own record, so text it did not type is not
        // counted. Below 1 there is no sentence to delete and no key is sent.
        const int length = KeystrokeTyper::lastSentenceLength(typedSoFar_);
        if (length < 1)
            return;
        deleteBackward(length);
        removeTypedTail(length);
        return;
    }
    case Kind::switchWindowsForward:
    case Kind::switchWindowsBackward:
        typer_.pressKeyCombo(windowSwitch(action.kind == Kind::switchWindowsBackward),
                             typingTarget());
        return;
    }
}

void DictationEngine::enterPause() {
    setPaused(true);
    setStatus(QStringLiteral("Paused — say “please resume” to resume."));
    DictationDiagnosticLog::log(QStringLiteral("transcription_paused"));
    announcer_.announce(QStringLiteral("Dictation paused. Say please resume, to resume."));
    // Set after the announcement is requested, this window works beside the isSpeaking test in
    // handleLiveChunk: for its duration chunks are dropped even when the announcer does not report
    // speaking.
    ignoreChunksUntil_ = now().addSecs(pauseDeafSeconds);
}

// Waits before asking for polish. If another cloud chunk arrives during the delay, the token no
// longer matches and the service is not called.
void DictationEngine::schedulePolish(const QString& sentence, const QString& typedTailAfterRules,
                                     std::shared_ptr<DictationPolishService> service,
                                     quint64 token) {
    after(std::chrono::milliseconds(polishDelayMilliseconds),
          [this, sentence, typedTailAfterRules, service = std::move(service), token] {
              if (polishToken_ == token)
                  runPolish(sentence, typedTailAfterRules, service, token);
          });
}

// The arguments are taken by value because the coroutine outlives its caller while it waits;
// references would dangle.
QCoro::Task<void> DictationEngine::runPolish(QString sentence, QString typedTailAfterRules,
                                             std::shared_ptr<DictationPolishService> service,
                                             quint64 token) {
    // The engine may be destroyed during the wait, so this guarded pointer is tested before a
    // member is touched afterwards.
    const QPointer<DictationEngine> self(this);
    std::optional<QString> context = polishContextProvider();
    DictationPolishResult result;
    try {
        result = co_await service->polish(std::move(sentence), std::move(context));
    } catch (...) {
        // A failed request leaves the typed text as it stands. This branch uses no members, so it
        // works even if the engine is gone.
        DictationDiagnosticLog::log(QStringLiteral("polish_failed"),
                                    {{"error", failureText(std::current_exception())}});
        co_return;
    }
    // The second token test covers speech that arrived while the service was working.
    if (self && polishToken_ == token)
        applyPolish(result.polished, result.original, typedTailAfterRules);
}

void DictationEngine::applyPolish(const QString& polished, const QString& original,
                                  const QString& typedTailAfterRules) {
    if (polished == original)
        return;
    // The backspaces count from the end of the typed text, so the sentence must still be there. If
    // a voice command added or removed something after it, the polish is given up.
    if (!typedSoFar_.endsWith(typedTailAfterRules)) {
        DictationDiagnosticLog::log(QStringLiteral("polish_skipped"),
                                    {{"reason", QStringLiteral("typed_tail_drifted")}});
        return;
    }
    // Only the differing end is retyped: “we went their.” to “we went there.” shares eleven
    // characters, so three are deleted and “re.” is typed.
    const auto [deleted, inserted] = tailDifference(typedTailAfterRules, polished);
    if (deleted > 0) {
        deleteBackward(deleted);
        removeTypedTail(deleted);
    }
    if (!inserted.isEmpty()) {
        typeText(inserted);
        typedSoFar_ += inserted;
    }
    // The next final has to be compared with what now stands in the target, not with the text
    // before polishing.
    lastCloudFinalText_ = polished;
    setLastTranscript(typedSoFar_);
    DictationDiagnosticLog::log(QStringLiteral("polish_applied"),
                                {{"backspaces", deleted}, {"retyped", count(inserted)}});
}

} // namespace dictation
