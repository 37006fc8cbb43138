/*
 * Separates a terminal program's footer from the conversation above it and reads to-do items and
 * queued messages out of such text. The three entry points at the end work on text alone and share
 * the line classifiers before them. Each searches from the bottom up, because the newest screen
 * content is last. The classifiers match fixed glyphs and phrases, so a change in the program's
 * wording has to be followed in the tables.
 */
#include "PelicarteCore/reading/BrieferTerminalFooter.h"

#include "PelicarteCore/status/ScreenText.h"

#include <QRegularExpression>

#include <array>
#include <optional>

namespace pelicarte::BrieferTerminalFooter {

namespace footerLines {

// Shared by strip and parseTodoItem; a bullet added here reads as completed unless parseTodoItem
// also names it as pending.
const std::array<QStringView, 6> todoBullets = {u"◼", u"◻", u"☐", u"☑", u"▪", u"▫"};
const std::array<QStringView, 2> boxHorizontals = {u"─", u"━"};
const std::array<QStringView, 2> promptGlyphs = {u"❯", u"›"};
const std::array<QStringView, 3> spinnerGlyphs = {u"✷", u"✳", u"✻"};
const std::array<QStringView, 8> footerPhrases = {
    u"bypass permissions", u"to hide tasks",  u"shift+tab to cycle", u"Auto-update failed",
    u"Run /doctor",        u"/clear to save", u"accept edits on",    u"plan mode on",
};
const std::array<QStringView, 4> spinnerPhrases = {
    u"Churned for", u"esc to interrupt", u"(esc to interrupt)", u"tokens · esc to interrupt"};
// Holds every entry of footerPhrases plus "esc to interrupt"; a new footer phrase belongs in both
// tables if it can show up inside the input box.
const std::array<QStringView, 9> queuedNoisePhrases = {
    u"bypass permissions", u"accept edits on",  u"plan mode on",
    u"shift+tab to cycle", u"esc to interrupt", u"to hide tasks",
    u"Auto-update failed", u"Run /doctor",      u"/clear to save",
};

template <std::size_t N>
bool isOneOf(QStringView character, const std::array<QStringView, N>& set) {
    return std::find(set.begin(), set.end(), character) != set.end();
}

QStringView firstCharacter(QStringView text) {
    return ScreenText::firstCharacters(text, 1);
}

// With the Unicode option, \d accepts decimal digits of any script, not just 0 to 9.
QRegularExpression footerPattern(const char* pattern) {
    return QRegularExpression(QString::fromUtf8(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

QStringList splitLines(QStringView text) {
    return ScreenText::lines(ScreenText::normalizeLineBreaks(text.toString()));
}

// True for empty text, so both callers check the length as well.
bool allHorizontals(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'─' || c == u'━'; });
}

bool isBoxBorder(QStringView s) {
    return s.size() >= 10 && allHorizontals(s);
}

bool isFooterAnchor(QStringView line) {
    const QStringView t = ScreenText::trimmed(line);
    if (t.isEmpty())
        return false;
    return isBoxBorder(t) || isOneOf(firstCharacter(t), promptGlyphs) ||
           ScreenText::containsAny(line, footerPhrases);
}

// A known phrase is enough by itself. Otherwise the line must start with a spinner glyph or a
// Braille pattern (U+2800 to U+28FF), stay under 60 characters and name a duration: "✻ Worked for
// 12s" passes, "✻ Waiting for input" does not.
bool isWorkingSpinner(QStringView line) {
    if (ScreenText::containsAny(line, spinnerPhrases))
        return true;
    const QStringView t = ScreenText::trimmed(line);
    if (t.isEmpty())
        return false;
    const QStringView first = firstCharacter(t);
    const char32_t scalar = first.toUcs4().value(0);
    if (!isOneOf(first, spinnerGlyphs) && (scalar < 0x2800 || scalar > 0x28FF))
        return false;
    static const QRegularExpression forDuration = footerPattern(R"(for \d)");
    return ScreenText::characterCount(t) < 60 && t.contains(u"for ") &&
           forDuration.match(t).hasMatch();
}

bool isTodoPanelLine(QStringView line) {
    const QStringView t = ScreenText::trimmed(line);
    if (t.isEmpty())
        return false;
    static const QRegularExpression taskCount = footerPattern(R"(^\d+ tasks \()");
    return isOneOf(firstCharacter(t), todoBullets) || t.startsWith(u'…') ||
           taskCount.match(t).hasMatch();
}

// Needs both a bracketed window list with a colon and a later asterisk inside the brackets, and a
// clock: "[0:bash*] 14:05" matches, while the same line without the time does not.
bool isStatusBar(QStringView line) {
    const QStringView t = ScreenText::trimmed(line);
    static const QRegularExpression windowList = footerPattern(R"(^\[[^\]]+:[^\]]*\*)");
    static const QRegularExpression clock = footerPattern(R"(\d{2}:\d{2})");
    return windowList.match(t).hasMatch() && clock.match(t).hasMatch();
}

// Each rule glyph is a character of one unit, so a combining mark after one fails the test.
bool isInputBoxEdge(QStringView t) {
    // Looser than isBoxBorder, since only the two ends must be rules: "─── name ─" is an edge here
    // though it is no border there.
    const QStringView head = ScreenText::firstCharacters(t, 3);
    return head.size() == 3 && allHorizontals(head) && allHorizontals(ScreenText::lastCharacter(t));
}

// Lines that open with a prompt glyph are never noise, so a queued message such as "❯ turn plan
// mode on" survives although it contains a footer phrase.
bool isQueuedNoiseLine(QStringView t) {
    if (t.isEmpty() || isOneOf(firstCharacter(t), promptGlyphs))
        return false;
    if (t.contains(u"edit queued messages", Qt::CaseInsensitive))
        return true;
    return ScreenText::containsAny(t, queuedNoisePhrases) || isWorkingSpinner(t);
}

struct TodoItem {
    QString text;
    ReadingTodoStatus status;
};

std::optional<TodoItem> parseTodoItem(QStringView line) {
    const QStringView t = ScreenText::trimmed(line);
    const QStringView c = firstCharacter(t);
    if (t.isEmpty() || !isOneOf(c, todoBullets))
        return std::nullopt;
    // Cuts by the bullet's own length, as a character may take more than one UTF-16 unit.
    const QStringView rest = ScreenText::trimmed(t.sliced(c.size()));
    if (rest.isEmpty())
        return std::nullopt;
    const bool pending = c == u"☐" || c == u"◻" || c == u"▫";
    return TodoItem{rest.toString(),
                    pending ? ReadingTodoStatus::pending : ReadingTodoStatus::completed};
}

bool isBlankLine(QStringView line) {
    return ScreenText::trimmed(line).isEmpty();
}

// A message taking shape between the edges of the input box.
struct QueuedMessages {
    std::optional<QString> inProgress;
    QStringList result;

    // Stores the message only if text is left after trimming; calling it with none in progress
    // changes nothing.
    void flush() {
        if (inProgress) {
            const QStringView text = ScreenText::fullyTrimmed(*inProgress);
            if (!text.isEmpty())
                result << text.toString();
        }
        inProgress.reset();
    }
};

QStringView withoutPromptPadding(QStringView text) {
    const auto padding = [](QChar c) { return c == u' ' || c == u'\t' || c == QChar(0x00A0); };
    while (!text.isEmpty() && padding(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && padding(text.back()))
        text.chop(1);
    return text;
}

// A prompt glyph starts a message and later plain lines join it with one space, so "❯ fix the" and
// "tests" give "fix the tests". Blank lines do not end a message. Noise does, and plain lines
// after it are dropped until the next glyph.
void readBoxLine(QStringView t, QueuedMessages& messages) {
    if (isQueuedNoiseLine(t)) {
        messages.flush();
    } else if (t.isEmpty()) {
        return;
    } else if (const QStringView glyph = firstCharacter(t); isOneOf(glyph, promptGlyphs)) {
        messages.flush();
        messages.inProgress = withoutPromptPadding(t.sliced(glyph.size())).toString();
    } else if (messages.inProgress) {
        *messages.inProgress += u' ';
        *messages.inProgress += t;
    }
}

} // namespace footerLines

// Moves cut up over blank, anchor, spinner, to-do and status lines until another kind of line
// stops it. For "done", "✻ Worked for 12s", "❯", "plan mode on", cut goes from 4 to 1 and the
// result is "done" with working set.
Cleaned strip(QStringView tail) {
    using namespace footerLines;
    QStringList lines = splitLines(tail);
    bool anchorSeen = false;
    bool working = false;
    qsizetype cut = lines.size();
    for (; cut > 0; --cut) {
        const QString& line = lines[cut - 1];
        if (isBlankLine(line))
            continue;
        const bool anchor = isFooterAnchor(line);
        // Anchor wins when a line fits both tests, so such a line does not set working.
        const bool spinner = !anchor && isWorkingSpinner(line);
        if (!anchor && !spinner && !isTodoPanelLine(line) && !isStatusBar(line))
            break;
        anchorSeen = anchorSeen || anchor;
        working = working || spinner;
    }
    // To-do or spinner lines alone do not prove a footer, as ordinary output can look like them;
    // the input then comes back unchanged and working stays false.
    if (!anchorSeen)
        return {tail.toString(), false};
    lines.resize(cut);
    while (!lines.isEmpty() && isBlankLine(lines.last()))
        lines.removeLast();
    return {lines.join(u'\n'), working};
}

// Returns the lowest unbroken run of to-do lines, in screen order and numbered from 0. A blank or
// other line ends the run, so an older list higher up is ignored.
QList<ReadingTodo> extractTodos(QStringView collapsed) {
    using namespace footerLines;
    const QStringList lines = splitLines(collapsed);
    qsizetype bottom = lines.size() - 1;
    while (bottom >= 0 && !parseTodoItem(lines[bottom]))
        --bottom;
    if (bottom < 0)
        return {};
    qsizetype top = bottom;
    while (top > 0 && parseTodoItem(lines[top - 1]))
        --top;
    QList<ReadingTodo> todos;
    for (qsizetype i = top; i <= bottom; ++i) {
        // Every line from top to bottom parsed in the scans above, so the dereference always has a
        // value.
        const TodoItem item = *parseTodoItem(lines[i]);
        todos << ReadingTodo{todos.size(), item.text, item.status};
    }
    return todos;
}

QStringList extractQueuedMessages(QStringView tail) {
    using namespace footerLines;
    const QString text = ScreenText::normalizeLineBreaks(tail.toString());
    if (!text.contains(u"edit queued messages", Qt::CaseInsensitive))
        return {};
    const QStringList lines = ScreenText::lines(text);
    qsizetype bottom = lines.size() - 1;
    while (bottom >= 0 && !isInputBoxEdge(ScreenText::trimmed(lines[bottom])))
        --bottom;
    if (bottom <= 0)
        return {};
    qsizetype top = bottom - 1;
    while (top >= 0 && !isInputBoxEdge(ScreenText::trimmed(lines[top])))
        --top;
    // Gives up when there is no upper edge or nothing lies between the two edges.
    if (top < 0 || top == bottom - 1)
        return {};
    QueuedMessages messages;
    for (qsizetype i = top + 1; i < bottom; ++i)
        readBoxLine(ScreenText::trimmed(lines[i]), messages);
    // The last message has no following glyph or noise line to close it, so it would be lost
    // without this.
    messages.flush();
    return messages.result;
}

} // namespace pelicarte::BrieferTerminalFooter
