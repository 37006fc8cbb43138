// The on-device path: the recogniser's growing hypothesis against the typed text, split into a
// committed part that is never touched again and an active tail that mirrors the hypothesis.
#include "DictationKit/engine/DictationEngine.h"

#include "DictationKit/desktop/KeystrokeTyper.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/text/TextTrimming.h"

#include "PelicarteCore/dictation/GraphemeText.h"

namespace dictation {

namespace {

using pelicarte::GraphemeText::count;
using pelicarte::GraphemeText::words;

// Words that may begin a spoken command and are held back at a segment boundary.
const QStringList voiceCommandPrefixWords{QStringLiteral("new")};

bool isAlphanumeric(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

QString wordKey(const QString& word) {
    // Words are compared by this key rather than as spoken, since the recogniser may change the
    // case of a word between hypotheses.
    return pelicarte::GraphemeText::trimCharacters(word.toLower(), &isAlphanumeric);
}

// The caller must make sure that both lists hold n words from their starting points. With n of
// zero the result is true.
bool wordsMatch(const QStringList& a, qsizetype aFrom, const QStringList& b, qsizetype bFrom,
                qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (wordKey(a[aFrom + i]) != wordKey(b[bFrom + i]))
            return false;
    return true;
}

QString firstWordLowered(const QString& text) {
    const QStringList all = words(text);
    return all.isEmpty() ? QString() : all.first().toLower();
}

bool startsWithSpace(const QString& text) {
    return !text.isEmpty() && text.front().isSpace();
}

} // namespace

void DictationEngine::handleLocalChunk(const LiveTranscriptChunk& chunk) {
    // A boundary chunk closes the segment using the last hypothesis; its own text is not read.
    if (chunk.segmentBoundary) {
        handleLocalBoundary();
        return;
    }
    // Blank chunks leave before lastLocalFull_ is replaced, so a later commit still has the last
    // real words.
    if (TextTrimming::trimSpacesAndLineBreaks(chunk.text).isEmpty())
        return;
    // The earlier hypothesis is kept because a commit further down must record the words already
    // typed, not those of the new chunk.
    const QString previous = lastLocalFull_;
    lastLocalFull_ = chunk.text;
    // This comes first because a held-back word changes how the new words are to be read. When no
    // command results, the word has been committed and the normal path below goes on.
    if (!localPendingCommandPrefix_.isEmpty() && joinHeldBackWord(chunk.text, previous)) {
        finishLocalChunk(chunk.isFinal);
        return;
    }
    QString remainder = KeystrokeTyper::applyVoiceCommands(localActiveRemainder(chunk.text));
    const QString oldTail = typedSoFar_.sliced(localCommittedUnits_);
    // The recogniser began a new utterance without a boundary: keep what it said before.
    if (!oldTail.isEmpty() && !oldTail.startsWith(remainder) && !remainder.startsWith(oldTail) &&
        firstWordLowered(remainder) != firstWordLowered(oldTail)) {
        // Reached when neither text extends the other and their first words differ. With “good
        // morning” typed, “please call” commits it and starts afresh, while “good evening” merely
        // corrects the tail.
        commitLocalSegment(previous);
        // The commit moved the boundary and the committed words, so the remainder has to be worked
        // out again.
        remainder = KeystrokeTyper::applyVoiceCommands(localActiveRemainder(chunk.text));
    }
    retypeActiveTail(withCommittedSeparator(remainder), QStringLiteral("local_reconcile"));
    finishLocalChunk(chunk.isFinal);
}

void DictationEngine::handleLocalBoundary() {
    const QStringList last = words(lastLocalFull_);
    // A segment ending in “new” may be the first half of a command whose second half opens the
    // next segment, so that word stays changeable.
    if (!last.isEmpty() && voiceCommandPrefixWords.contains(wordKey(last.last())) &&
        !typedSoFar_.isEmpty()) {
        commitLocalSegmentDeferring(lastLocalFull_, last.last());
    } else {
        commitLocalSegment(lastLocalFull_);
        // A normal commit covers the whole typed text, so no word may remain held back.
        localPendingCommandPrefix_.clear();
    }
    setLastTranscript(typedSoFar_);
    endedWithNewline_ = typedSoFar_.endsWith(u'\n');
}

// True when the held-back word began the new-line command and the tail was retyped with it.
bool DictationEngine::joinHeldBackWord(const QString& text, const QString& previous) {
    const QStringList spoken = words(text);
    QStringList expected = localCommittedWords_;
    // The next hypothesis may repeat the committed words or hold just the new ones. With “buy
    // milk” committed and “new” held back, both “buy milk new line” and “line” become “new line”.
    expected.append(localPendingCommandPrefix_);
    const bool repeatsCommitted =
        spoken.size() >= expected.size() && wordsMatch(spoken, 0, expected, 0, expected.size());
    QStringList joinedWords{localPendingCommandPrefix_};
    joinedWords.append(repeatsCommitted ? spoken.mid(expected.size()) : spoken);
    const QString joined = joinedWords.join(u' ');
    const QString replaced = KeystrokeTyper::applyVoiceCommands(joined);
    // Unchanged text means no command was formed. The held-back word is still in the typed text,
    // so committing everything keeps it as an ordinary word.
    if (replaced == joined) {
        commitLocalSegment(previous);
        localPendingCommandPrefix_.clear();
        return false;
    }
    // The held-back word lies in the active tail, so retyping the tail replaces it with the result
    // of the command.
    retypeActiveTail(withCommittedSeparator(replaced), QStringLiteral("local_command_join"));
    localPendingCommandPrefix_.clear();
    return true;
}

// The tail after the committed part, with one space to part it from committed text.
QString DictationEngine::withCommittedSeparator(const QString& tail) const {
    // A committed length above zero means there is a unit before the boundary, which makes the
    // index valid. After “hello”, the tail “world” becomes “ world”; a tail opening with a line
    // break gets no space.
    if (localCommittedLen_ > 0 && !tail.isEmpty() && !startsWithSpace(tail) &&
        !typedSoFar_.at(localCommittedUnits_ - 1).isSpace())
        return u' ' + tail;
    return tail;
}

void DictationEngine::retypeActiveTail(const QString& newTail, const QString& branch) {
    const QString oldTail = typedSoFar_.sliced(localCommittedUnits_);
    if (newTail == oldTail)
        return;
    // Only the part after the boundary is compared, so backspaces cannot reach committed text. The
    // record is rebuilt from the same boundary afterwards.
    reconcileTail(oldTail, newTail, branch);
    typedSoFar_.truncate(localCommittedUnits_);
    typedSoFar_ += newTail;
}

void DictationEngine::finishLocalChunk(bool isFinal) {
    setLastTranscript(typedSoFar_);
    endedWithNewline_ = typedSoFar_.endsWith(u'\n');
    setStatus(isFinal ? QStringLiteral("Done — typed your dictation.")
                      : QStringLiteral("Listening — typing as you speak…"));
}

void DictationEngine::commitLocalSegment(const QString& committedRaw) {
    setLocalCommitted(typedSoFar_.size());
    // The words are kept as the recogniser gave them, before commands are applied, because they
    // are matched against later raw hypotheses.
    localCommittedWords_ = words(committedRaw);
    DictationDiagnosticLog::log(
        QStringLiteral("local_segment_commit"),
        {{"committed_len", localCommittedLen_}, {"words", localCommittedWords_.size()}});
}

void DictationEngine::commitLocalSegmentDeferring(const QString& committedRaw,
                                                  const QString& deferredTrailing) {
    localCommittedWords_ = words(committedRaw);
    if (!localCommittedWords_.isEmpty())
        localCommittedWords_.removeLast();
    // For “add a new” the first loop moves the end from 9 to 6 and the second to 5. “add a” is
    // committed and “ new” stays in the tail with its space, so a command can replace both.
    qsizetype end = typedSoFar_.size();
    while (end > 0 && !typedSoFar_.at(end - 1).isSpace())
        --end;
    while (end > 0 && typedSoFar_.at(end - 1).isSpace())
        --end;
    setLocalCommitted(end);
    localPendingCommandPrefix_ = wordKey(deferredTrailing);
    DictationDiagnosticLog::log(QStringLiteral("local_segment_commit_deferred"),
                                {{"committed_len", localCommittedLen_},
                                 {"words", localCommittedWords_.size()},
                                 {"deferred", localPendingCommandPrefix_}});
}

QString DictationEngine::localActiveRemainder(const QString& full) const {
    // With nothing committed there are no words to match. The baseline is cut off if the
    // hypothesis opens with it, then leading white space.
    if (localCommittedLen_ == 0) {
        QStringView rest(full);
        if (rest.startsWith(localBaseline_))
            rest = rest.sliced(localBaseline_.size());
        while (!rest.isEmpty() && rest.front().isSpace())
            rest = rest.sliced(1);
        return rest.toString();
    }
    const QStringList spoken = words(full);
    const qsizetype k = localCommittedWords_.size();
    // The usual case: the hypothesis repeats the whole committed text and goes on from there.
    if (k > 0 && spoken.size() >= k && wordsMatch(spoken, 0, localCommittedWords_, 0, k))
        return spoken.mid(k).join(u' ');
    // Otherwise the longest overlap between the end of the committed words and the start of the
    // hypothesis is cut. “we should go home” followed by “go home now” fails at three words,
    // matches at two and leaves “now”.
    for (qsizetype m = std::min(spoken.size(), k); m >= 1; --m)
        if (wordsMatch(localCommittedWords_, k - m, spoken, 0, m))
            return spoken.mid(m).join(u' ');
    // With no overlap the hypothesis is taken as entirely new speech.
    return full;
}

// Moves the end of the committed part, counting only the characters it passes over.
void DictationEngine::setLocalCommitted(qsizetype units) {
    // The length counts visible characters and the units count UTF-16. Moving the boundary over
    // one two-unit emoji changes them by 1 and 2. Measuring just the stretch passed over saves
    // recounting a long transcript.
    if (units == 0)
        localCommittedLen_ = 0;
    else if (units >= localCommittedUnits_)
        localCommittedLen_ += count(
            QStringView(typedSoFar_).sliced(localCommittedUnits_, units - localCommittedUnits_));
    else
        localCommittedLen_ -=
            count(QStringView(typedSoFar_).sliced(units, localCommittedUnits_ - units));
    // Updated last, because the branches above measure from the old position. typedSoFar_ must
    // still hold the text between the two positions.
    localCommittedUnits_ = units;
}

} // namespace dictation
