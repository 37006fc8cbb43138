/*
 * Reads an agent's input box out of captured pane text, to tell whether a message can go in and
 * whether a sent one has left. One path follows the escape sequences to find faint text after the
 * prompt glyph and hands the answer to detect along with the pane. The other strips the escapes,
 * takes the bottom-most composer line and looks in it for the start of the sent message. Small
 * predicates then combine these results with the pane's state.
 */
#include "PelicarteCore/status/ComposerChecks.h"

#include "PelicarteCore/json/CaseNames.h"
#include "PelicarteCore/status/ScreenText.h"

#include <algorithm>
#include <array>

namespace pelicarte::SessionStatus {

namespace {

constexpr CaseNames<ReplySubmitState, 3> submitStateNames{
    {u"submitted", u"stillParked", u"unknown"}};
constexpr CaseNames<ReadyGateDecision, 2> gateNames{{u"sendNow", u"waitThenSend"}};
// Only this much of a message is looked for, so the composer line need not show all of a long one.
constexpr qsizetype probeLength = 40;

// Applies one select-graphic-rendition parameter list to the faint flag. Extended colours carry
// their components as further parameters, which are no attributes.
bool applyRendition(QStringView parameters, bool faint) {
    const QList<QStringView> pieces = parameters.split(u';');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        // An empty parameter means 0, so a bare "m" sequence resets too.
        if (piece.isEmpty() || piece == u"0" || piece == u"22") {
            faint = false;
        } else if (piece == u"2") {
            faint = true;
        } else if ((piece == u"38" || piece == u"48") && i + 1 < pieces.size()) {
            // Steps over the colour's own numbers: "38;5;2" is a palette colour and "38;2;r;g;b" a
            // direct one. Read one by one, the 2 in either would switch faint on.
            if (pieces[i + 1] == u"5")
                i += 2;
            else if (pieces[i + 1] == u"2")
                i += 4;
        }
    }
    return faint;
}

} // namespace

QString rawValue(ReplySubmitState state) {
    return submitStateNames.name(state);
}

std::optional<ReplySubmitState> replySubmitStateFromRawValue(QStringView raw) {
    return submitStateNames.parse(raw);
}

QString rawValue(ReadyGateDecision decision) {
    return gateNames.name(decision);
}

std::optional<ReadyGateDecision> readyGateDecisionFromRawValue(QStringView raw) {
    return gateNames.parse(raw);
}

bool hasFaintVisibleText(QStringView text) {
    bool faint = false;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'\x1b' && i + 1 < text.size() && text[i + 1] == u'[') {
            qsizetype final = i + 2;
            // Parameters lie below "@", so the first unit from "@" to "~" ends the sequence.
            while (final < text.size() && (text[final] < u'@' || text[final] > u'~'))
                ++final;
            // The capture ends within a sequence, so no visible text can follow.
            if (final >= text.size())
                return false;
            // Sequences with another ending, such as cursor moves, are skipped and leave the flag
            // alone.
            if (text[final] == u'm')
                faint = applyRendition(text.sliced(i + 2, final - i - 2), faint);
            i = final + 1;
            continue;
        }
        const char32_t scalar = text[i].isHighSurrogate() && i + 1 < text.size()
                                    ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                    : text[i].unicode();
        // Blanks show no faintness, and a faint prompt glyph is not text in the box.
        if (faint && !QChar::isSpace(scalar) && scalar != U'❯' && scalar != U'›')
            return true;
        i += QChar::requiresSurrogates(scalar) ? 2 : 1;
    }
    return false;
}

// The bottom-most line that shows a prompt glyph is read, from its first ❯ (or, without one, its
// first ›) on; the bottom is searched from its end, not split into lines.
bool inputDraftIsDimGhost(const std::optional<QString>& escapedBottom) {
    if (!escapedBottom || escapedBottom->isEmpty())
        return false;
    const QStringView bottom(*escapedBottom);
    const qsizetype last = std::max(bottom.lastIndexOf(u'❯'), bottom.lastIndexOf(u'›'));
    if (last < 0)
        return false;
    // With no line feed before the glyph the search gives -1, and adding 1 yields the start of the
    // text.
    const qsizetype begin = bottom.lastIndexOf(u'\n', last) + 1;
    const qsizetype feed = bottom.indexOf(u'\n', last);
    const QStringView line = bottom.sliced(begin, (feed < 0 ? bottom.size() : feed) - begin);
    qsizetype glyph = line.indexOf(u'❯');
    if (glyph < 0)
        glyph = line.indexOf(u'›');
    // Starts after the glyph with faint off, so only sequences behind the glyph count.
    return hasFaintVisibleText(line.sliced(glyph + 1));
}

std::optional<QString> replyComposerContents(QStringView line) {
    const QStringView content = stripBoxBorder(line);
    // Claude Code draws a no-break space after its glyph; it separates like a space.
    for (const QChar glyph : {u'❯', u'›', u'>'}) {
        // The separator is required: "❯ fix it" holds "fix it", while "❯fix it" is no composer
        // line.
        if (content.size() >= 2 && content[0] == glyph &&
            (content[1] == u' ' || content[1] == u'\u00A0'))
            return ScreenText::trimmed(content.sliced(2)).toString();
    }
    // A lone ">" is left out, so it is not taken for an empty composer.
    if (content == u"❯" || content == u"›")
        return QString();
    return std::nullopt;
}

// The bottom-most composer line decides even when it is empty; otherwise an earlier prompt further
// up would pass for the current draft.
std::optional<QString> currentComposerDraft(const QString& paneTail) {
    const QStringList lines = ScreenText::lines(stripANSI(paneTail));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (auto contents = replyComposerContents(ScreenText::trimmed(*it)))
            return contents;
    }
    return std::nullopt;
}

// Compares the start of the payload's first non-blank line with the draft. For "fix the tests"
// followed by more lines, a composer showing "❯ fix the tests" gives stillParked and a bare "❯"
// gives submitted.
ReplySubmitState replySubmitState(const QString& payload, const QString& paneTail) {
    QStringView firstLine;
    for (const QStringView line : QStringView(payload).split(u'\n')) {
        firstLine = ScreenText::trimmed(line);
        if (!firstLine.isEmpty())
            break;
    }
    // Trimmed again because the cut can fall right after a space, which the trimmed draft would
    // lack.
    const QStringView probe =
        ScreenText::trimmed(ScreenText::firstCharacters(firstLine, probeLength));
    // Nothing to look for; an empty probe would be found in every draft.
    if (probe.isEmpty())
        return ReplySubmitState::submitted;
    const auto draft = currentComposerDraft(paneTail);
    if (!draft)
        return ReplySubmitState::unknown;
    return draft->contains(probe) ? ReplySubmitState::stillParked : ReplySubmitState::submitted;
}

// An absent state waits as well, and so does a box the user is typing in.
ReadyGateDecision dispatchReadyGate(std::optional<AwaitingState> state) {
    return state == AwaitingState::agentReady ? ReadyGateDecision::sendNow
                                              : ReadyGateDecision::waitThenSend;
}

// Needs the capture with its escapes: once they are stripped, a faint placeholder cannot be told
// from typed text.
bool deliveryWouldClobberUserDraft(const QString& escapedPaneTail) {
    const auto state = detect({.scrollbackTail = escapedPaneTail,
                               .hasEverSeenAgent = true,
                               .inputDraftIsDimGhost = inputDraftIsDimGhost(escapedPaneTail)});
    return state == AwaitingState::agentReadyUserTyping;
}

// Unlike dispatchReadyGate, this accepts a box with typed text in it. An absent state is not idle.
bool inputBoxIsIdleAndFree(std::optional<AwaitingState> state) {
    return state == AwaitingState::agentReady || state == AwaitingState::agentReadyUserTyping;
}

// An unknown outcome does not lead to another Enter; the message must have been seen in the box.
bool shouldRetrySubmitEnter(ReplySubmitState submitState, bool boxIsIdleAndFree) {
    return submitState == ReplySubmitState::stillParked && boxIsIdleAndFree;
}

// Holds under the same condition as a retry, so an unknown outcome is not reported either.
bool shouldReportUnconfirmed(ReplySubmitState submitState, bool boxIsIdleAndFree) {
    return shouldRetrySubmitEnter(submitState, boxIsIdleAndFree);
}

} // namespace pelicarte::SessionStatus
