/*
 * Works out from a pane's recent lines which decision, if any, is waiting for the user. Lines are
 * first reduced to bit sets of notices, which can be carried over from an earlier screen;
 * classifyAwaitingDecision joins the sets and then tries usage limits, pauses, numbered menus,
 * permission requests and yes-or-no questions, the first hit winning. The notices passed in must
 * belong to the same lines, since the bits pick the phrase while the lines supply the quote. The
 * fingerprint functions classify two screens this way and compare their menus.
 */
#include "PelicarteCore/status/AwaitingPrompt.h"

#include "PelicarteCore/json/CaseNames.h"
#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pelicarte::SessionStatus {

namespace {

constexpr CaseNames<WaitingPromptKind, 5> kindNames{
    {u"toolPermission", u"yesNo", u"rateLimit", u"pressAnyKey", u"other"}};

// The position of a phrase is both its bit number and its rank: a screen with "usage limit" (bit
// 2) and "too many requests" (bit 7) quotes the line of the former. Letter case does not matter
// here.
constexpr std::array<QStringView, 16> usageLimitPhrases = {
    u"hit your limit",         u"You've hit your",   u"usage limit",
    u"rate limit exceeded",    u"rate-limited",      u"quota exceeded",
    u"resource exhausted",     u"too many requests", u"rate limit reached",
    u"you've reached your",    u"usage cap",         u"overloaded",
    u"please try again later", u"try again in",      u"insufficient_quota",
    u"429 too many requests"};

// Matched with case, hence the two spellings of the first phrase. Their bits follow the usage
// limits, so the first is bit 16.
constexpr std::array<QStringView, 6> pausePhrases = {u"press any key to continue",
                                                     u"Press any key to continue",
                                                     u"press RETURN to continue",
                                                     u"Press ENTER to continue",
                                                     u"--More--",
                                                     u"(END)"};

// These and the two lists below are compared with lowercased lines, so an entry with a capital
// letter would never match.
constexpr std::array<QStringView, 3> permissionOpenings = {
    u"apply this change?", u"allow execution of", u"allow codex to run"};
constexpr std::array<QStringView, 5> yesNoChoices = {u"[y/n]", u"(y/n)", u"[yes/no]", u"(yes/no)",
                                                     u"[y/n/a]"};
constexpr std::array<QStringView, 5> questionWords = {u"continue", u"proceed", u"are you sure",
                                                      u"ok to", u"do you want"};
constexpr std::array<QStringView, 3> cursorGlyphs = {u"❯", u"›", u"●"};

constexpr qsizetype menuWindow = 20;
constexpr qsizetype questionWindow = 10;
constexpr qsizetype questionLines = 3;
// Counts the heading as well: a heading, the option under the cursor and at most four further
// options.
constexpr qsizetype maxQuoteParts = 6;

// Searches from the end, so the quote comes from the latest line with the phrase. Without such a
// line the prompt still stands, only without a quote.
std::optional<QString> bottomMostLineContaining(const QStringList& lines, QStringView phrase,
                                                Qt::CaseSensitivity cs) {
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->contains(phrase, cs))
            return *it;
    }
    return std::nullopt;
}

// 16 and 6 phrases take 22 of the 32 bits. More than ten further phrases need a wider LineNotices,
// or shifts would run past its end.
static_assert(usageLimitPhrases.size() + pausePhrases.size() <= sizeof(LineNotices) * 8);

// Folded once, on the first call, and kept in the order of usageLimitPhrases, because
// noticesOfLine turns the index into the bit.
const std::array<QString, usageLimitPhrases.size()>& foldedUsageLimitPhrases() {
    static const std::array<QString, usageLimitPhrases.size()> folded = [] {
        std::array<QString, usageLimitPhrases.size()> phrases;
        for (std::size_t i = 0; i < phrases.size(); ++i)
            phrases[i] = usageLimitPhrases[i].toString().toCaseFolded();
        return phrases;
    }();
    return folded;
}

// A search without case folds the line once, then looks for each folded phrase as it stands:
// folding the text again for every phrase was most of the classifier's time.
LineNotices noticesOfLine(const QString& line) {
    LineNotices notices = 0;
    const QString folded = line.toCaseFolded();
    const auto& usageLimits = foldedUsageLimitPhrases();
    for (std::size_t i = 0; i < usageLimits.size(); ++i)
        if (folded.contains(usageLimits[i]))
            notices |= LineNotices{1} << i;
    // Looks in the line as it stands, not in the folded copy, because case counts for these.
    for (std::size_t i = 0; i < pausePhrases.size(); ++i)
        if (line.contains(pausePhrases[i]))
            notices |= LineNotices{1} << (usageLimits.size() + i);
    return notices;
}

// The first of the phrases, whose bits start at first, that any line shows.
template <std::size_t N>
std::optional<AwaitingPrompt> firstNotice(const QStringList& lines, LineNotices shown,
                                          std::size_t first,
                                          const std::array<QStringView, N>& phrases,
                                          Qt::CaseSensitivity cs, WaitingPromptKind kind) {
    // The order of the phrases decides, not their place on screen. The bits only tell that some
    // line shows a phrase; the lines are searched again to find which.
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        if (shown & (LineNotices{1} << (first + i)))
            return AwaitingPrompt{kind, bottomMostLineContaining(lines, phrases[i], cs)};
    }
    return std::nullopt;
}

// Looks from the top of the window down: of 50 lines it reads those from index 30 on, and of two
// menus there the upper one is taken. Every numbered menu counts as a tool permission, whatever it
// asks.
std::optional<AwaitingPrompt> numberedMenu(const QStringList& lines) {
    for (qsizetype i = qMax<qsizetype>(0, lines.size() - menuWindow); i < lines.size(); ++i) {
        if (lineIsNumberedPickerStart(lines[i]))
            return AwaitingPrompt{WaitingPromptKind::toolPermission, pickerQuote(lines, i)};
    }
    return std::nullopt;
}

// The last three non-empty lines among the last ten, bottom line first.
QStringList questionCandidates(const QStringList& lines) {
    QStringList candidates;
    // Empty lines use up the window of ten but not the three candidates.
    for (qsizetype i = lines.size() - 1; i >= qMax<qsizetype>(0, lines.size() - questionWindow) &&
                                         candidates.size() < questionLines;
         --i) {
        if (!lines[i].isEmpty())
            candidates.append(lines[i]);
    }
    return candidates;
}

std::optional<AwaitingPrompt> permissionRequest(const QStringList& candidates) {
    for (const QString& line : candidates) {
        // The border goes first, since the opening must stand at the very start of the text.
        const QString lower = stripBoxBorder(line).toString().toLower();
        for (const QStringView opening : permissionOpenings) {
            if (lower.startsWith(opening))
                return AwaitingPrompt{WaitingPromptKind::toolPermission, stripCursor(line)};
        }
    }
    return std::nullopt;
}

// A choice marker suffices anywhere in the line, so "Overwrite? [y/N]" matches. Without one, the
// line needs both a question word and a question mark at its end: "Proceed?" matches, "Proceed"
// does not.
std::optional<AwaitingPrompt> yesNoQuestion(const QStringList& candidates) {
    for (const QString& line : candidates) {
        const QString lower = line.toLower();
        if (ScreenText::containsAny(lower, yesNoChoices) ||
            (lower.endsWith(u'?') && ScreenText::containsAny(lower, questionWords)))
            return AwaitingPrompt{WaitingPromptKind::yesNo, line};
    }
    return std::nullopt;
}

// The white space after the mark is required: "2. No" and "3) Edit" are options, "2.5 seconds" is
// not.
bool isNumberedOption(QStringView boxStripped) {
    static const QRegularExpression option(QStringLiteral("^\\d+[.)]\\s"));
    return option.match(boxStripped).hasMatch();
}

} // namespace

QString rawValue(WaitingPromptKind kind) {
    return kindNames.name(kind);
}

std::optional<WaitingPromptKind> waitingPromptKindFromRawValue(QStringView raw) {
    return kindNames.parse(raw);
}

// Only a cursor on the first option starts a menu: "❯ 1. Yes" does, "❯ 2. No" does not. Exactly
// one space must stand between glyph and number.
bool lineIsNumberedPickerStart(QStringView line) {
    const QStringView content = stripBoxBorder(line);
    for (const QStringView glyph : cursorGlyphs) {
        if (!content.startsWith(glyph))
            continue;
        const QStringView rest = content.sliced(glyph.size());
        return rest.startsWith(u" 1. ") || rest.startsWith(u" 1) ");
    }
    return false;
}

// Takes off one glyph at most, so a second one stays as part of the text: "❯ 1. Yes" becomes "1.
// Yes".
QString stripCursor(QStringView line) {
    QStringView content = stripBoxBorder(line);
    static constexpr std::array<QStringView, 6> prefixes = {u"❯ ", u"› ", u"● ", u"❯", u"›", u"●"};
    for (const QStringView prefix : prefixes) {
        if (content.startsWith(prefix)) {
            content = content.sliced(prefix.size());
            break;
        }
    }
    return ScreenText::trimmed(content).toString();
}

// Builds the quote from a heading, the cursor's line and the options below. The lines "Run this?",
// "❯ 1. Yes", "2. No", "Esc to cancel" give the first three without the cursor, provided the
// heading is not chrome.
std::optional<QString> pickerQuote(const QStringList& recentLines, qsizetype pickerLineIndex) {
    if (pickerLineIndex < 0 || pickerLineIndex >= recentLines.size())
        return std::nullopt;
    QStringList parts;
    // Only the nearest non-empty line above can be the heading. If it is chrome the quote has
    // none, rather than taking unrelated text from further up.
    for (qsizetype i = pickerLineIndex - 1; i >= 0; --i) {
        if (recentLines[i].isEmpty())
            continue;
        if (!looksLikeChrome(recentLines[i]))
            parts.append(stripBoxBorder(recentLines[i]).toString());
        break;
    }
    parts.append(stripCursor(recentLines[pickerLineIndex]));
    for (qsizetype i = pickerLineIndex + 1; i < recentLines.size() && parts.size() < maxQuoteParts;
         ++i) {
        // Blank lines between options are passed over, but the first other line that is not
        // numbered ends the menu.
        if (recentLines[i].isEmpty())
            continue;
        if (!isNumberedOption(stripBoxBorder(recentLines[i])))
            break;
        parts.append(stripCursor(recentLines[i]));
    }
    QString quote = parts.join(u'\n');
    if (quote.isEmpty())
        return std::nullopt;
    return quote;
}

QList<LineNotices> noticesOfLines(const QStringList& lines, const QStringList& earlierLines,
                                  const QList<LineNotices>& earlierNotices) {
    QHash<QString, LineNotices> earlier;
    // Stops at the shorter list, so earlier lines without notices are simply worked out anew.
    // Repeated lines overwrite each other with no effect, as equal lines have equal notices.
    for (qsizetype i = 0; i < std::min(earlierLines.size(), earlierNotices.size()); ++i)
        earlier.insert(earlierLines[i], earlierNotices[i]);
    QList<LineNotices> notices;
    notices.reserve(lines.size());
    for (const QString& line : lines) {
        const auto known = earlier.constFind(line);
        notices.append(known == earlier.cend() ? noticesOfLine(line) : *known);
    }
    return notices;
}

std::optional<AwaitingPrompt> classifyAwaitingDecision(const QStringList& recentLines,
                                                       const QList<LineNotices>& recentNotices,
                                                       std::optional<bool> atShellPrompt) {
    // The parameter hides the function of the same name, so the call has to be qualified.
    const bool shell = atShellPrompt ? *atShellPrompt : SessionStatus::atShellPrompt(recentLines);
    // At a shell prompt nothing is awaited, even if an old notice or menu is still among the
    // lines.
    if (shell)
        return std::nullopt;
    LineNotices shown = 0;
    for (const LineNotices notices : recentNotices)
        shown |= notices;
    // Comes before the menu, so a screen that shows both a limit notice and a menu is a rateLimit,
    // and pickerFingerprint finds no menu on it.
    if (auto notice = firstNotice(recentLines, shown, 0, usageLimitPhrases, Qt::CaseInsensitive,
                                  WaitingPromptKind::rateLimit))
        return notice;
    if (auto pause = firstNotice(recentLines, shown, usageLimitPhrases.size(), pausePhrases,
                                 Qt::CaseSensitive, WaitingPromptKind::pressAnyKey))
        return pause;
    if (auto menu = numberedMenu(recentLines))
        return menu;
    // Tried last, as these patterns are the loosest, and only near the bottom of the screen.
    const QStringList candidates = questionCandidates(recentLines);
    if (auto request = permissionRequest(candidates))
        return request;
    return yesNoQuestion(candidates);
}

std::optional<AwaitingPrompt> awaitingPrompt(const QString& scrollbackTail) {
    const QStringList lines = recentClassificationLines(scrollbackTail);
    return classifyAwaitingDecision(lines, noticesOfLines(lines), std::nullopt);
}

// Spacing, line breaks and letter case are evened out, so a menu redrawn with other gaps keeps its
// fingerprint: "Run  this?" over "1. Yes" becomes "run this? 1. yes". Other kinds of prompt have
// none.
std::optional<QString> pickerFingerprint(const QString& pane) {
    const auto prompt = awaitingPrompt(pane);
    if (!prompt || prompt->kind != WaitingPromptKind::toolPermission || !prompt->quote)
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[ \n\t]+"));
    QString fingerprint = prompt->quote->split(separators, Qt::SkipEmptyParts).join(u' ').toLower();
    if (fingerprint.isEmpty())
        return std::nullopt;
    return fingerprint;
}

// False only if both screens show a menu with the same fingerprint. A menu missing from either
// screen counts as registered, also when there was none before.
bool pickRegistered(const QString& beforePane, const QString& afterPane) {
    const auto before = pickerFingerprint(beforePane);
    const auto after = pickerFingerprint(afterPane);
    return !before || !after || *before != *after;
}

} // namespace pelicarte::SessionStatus
