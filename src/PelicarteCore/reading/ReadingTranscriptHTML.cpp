/*
 * Turns a transcript, or messages already parsed from one, into one HTML page with its styles
 * inside and no script. The JSONL overloads settle the kind, parse, and pick the assistant's name,
 * then hand over to the overload that takes messages, which appends the head and one row per
 * message to a single string. Message text is split into Markdown blocks, and the text of a block
 * goes through an inline writer that calls itself for nested markup. Plain text is escaped where
 * it is written, so the HTML these helpers return must not be escaped again.
 */
#include "PelicarteCore/reading/ReadingTranscriptHTML.h"

#include "PelicarteCore/reading/InlineMarkdownScanner.h"
#include "PelicarteCore/reading/ReadingMarkdown.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace pelicarte::ReadingTranscriptHTML {

namespace transcriptHTML {

// Covers both kinds of quote, so the result fits quoted attributes as well as element text. It
// takes one pass over the input, so the ampersands it writes are not escaped a second time: "a&b"
// gives "a&amp;b".
QString htmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Targets a page without script may link to: web and mail addresses, and relative ones. A browser
// drops leading controls and spaces and every tab and line break before it reads a scheme, so the
// scheme is read the same way here.
bool isSafeLinkTarget(QStringView target) {
    QString scheme;
    for (const QChar c : target) {
        // The first colon ends the scheme. "HTTPS:" passes because letters were lowered on the
        // way, and "javascript:" is refused even with a tab in the middle, since the tab was
        // skipped.
        if (c == u':')
            return scheme.isEmpty() || scheme == u"http" || scheme == u"https" ||
                   scheme == u"mailto";
        // One of these before any colon means there is no scheme, so the target is relative and
        // later colons do not matter, as in "docs/a:b".
        if (c == u'/' || c == u'?' || c == u'#')
            return true;
        // Spaces and controls are skipped only while the scheme is still empty. A space further in
        // is kept, so the scheme then matches none of the allowed ones.
        if (c == u'\t' || c == u'\n' || c == u'\r' || (scheme.isEmpty() && c.unicode() <= 0x20))
            continue;
        scheme += c.toLower();
    }
    // No colon was found, so the target is relative; an empty target ends here too.
    return true;
}

// Whether the text is standard Base64 once line breaks are dropped: it goes into an attribute
// as it is.
bool isImageData(QStringView base64) {
    for (const QChar c : base64) {
        const char16_t u = c.unicode();
        // None of these characters can close a quoted attribute, which is what lets renderImages
        // write the data without escaping it.
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'+' || u == u'/' || u == u'=' ||
                             u == u'\n' || u == u'\r';
        if (!allowed)
            return false;
    }
    return true;
}

// The delimiter is "**" or "__": the one character twice.
std::optional<qsizetype> matchDelimiter(char16_t delimiter, const MarkdownCharacters& characters,
                                        qsizetype start) {
    if (characters.size() - start < 2)
        return std::nullopt;
    // Starts one past `start` so that at least one character lies between the marks. In "**a**"
    // the search begins at 3 and returns 3; in "****" it finds nothing and the marks stay text.
    for (qsizetype at = start + 1; at + 1 < characters.size(); ++at) {
        if (characters.is(at, delimiter) && characters.is(at + 1, delimiter))
            return at;
    }
    return std::nullopt;
}

// Finds the single mark that closes emphasis whose text begins at `start`. The text may not begin
// with a space or the same mark, may not cross a line feed, and may not have a space right before
// the closing mark. So "*a b*" closes at 4, while the stars in "2 * 3 * 4" stay as they are.
std::optional<qsizetype> matchEmphasis(char16_t delimiter, const MarkdownCharacters& characters,
                                       qsizetype start) {
    if (start >= characters.size() || characters.is(start, u' ') || characters.is(start, delimiter))
        return std::nullopt;
    for (qsizetype at = start; at < characters.size(); ++at) {
        if (characters.isLineFeed(at))
            return std::nullopt;
        if (at > start && characters.is(at, delimiter) && !characters.is(at - 1, u' '))
            return at;
    }
    return std::nullopt;
}

// Declared ahead because the writer renders link labels and emphasised text by calling it again.
QString inlineSpans(const QString& text, bool allowLinks);

// Walks one text's characters into HTML, keeping plain text in a buffer until markup begins.
class InlineSpanWriter {
public:
    InlineSpanWriter(const QString& text, bool allowLinks)
        : m_characters(text), m_scanner(m_characters), m_allowLinks(allowLinks) {
        m_out.reserve(text.size());
    }

    QString run() {
        while (m_at < m_characters.size()) {
            // The order decides which markup wins. Code is tried before links and emphasis so that
            // marks inside it stay literal, and strong before emphasis, or "**a**" would become an
            // emphasised "a" between two literal stars. A step that returns false must leave the
            // position and the output untouched, because the next one starts from the same place.
            if (!(escapedUnderscore() || codeSpan() || link() || strong() || emphasis()))
                m_buffer += m_characters[m_at++];
        }
        // Plain text after the last markup is still in the buffer here.
        flush();
        return m_out;
    }

private:
    // Must run before any markup is appended to the output, or the buffered text would end up
    // behind it. Escaping comes before the line breaks are put in, so the break elements are not
    // escaped themselves.
    void flush() {
        m_out += htmlEscape(m_buffer).replace(u'\n', u"<br>"_qs);
        m_buffer.clear();
    }

    bool escapedUnderscore() {
        if (!m_characters.is(m_at, u'\\') || !m_characters.is(m_at + 1, u'_'))
            return false;
        // The underscore goes straight into the buffer and is stepped over, so emphasisMark does
        // not see it: "a\_b" comes out as "a_b".
        m_buffer += u'_';
        m_at += 2;
        return true;
    }

    bool codeSpan() {
        const std::optional<qsizetype> end = m_scanner.codeSpanEnd(m_at);
        if (!end)
            return false;
        // The closing run is as long as the opening one, so its length is taken off both ends. For
        // "``a`b``" the end is 7 and the run 2, which leaves positions 2 to 5, the text "a`b".
        qsizetype run = 0;
        while (m_characters.is(m_at + run, u'`'))
            ++run;
        flush();
        m_out += u"<code class=\"inline\">";
        // Written without another inline pass, so stars and brackets in code show as typed.
        m_out += htmlEscape(m_characters.span(m_at + run, *end - run));
        m_out += u"</code>";
        m_at = *end;
        return true;
    }

    bool link() {
        // Off while a link's label is being rendered, since HTML does not let one anchor contain
        // another.
        if (!m_allowLinks)
            return false;
        const std::optional<InlineMarkdownLink> found = m_scanner.link(m_at);
        if (!found)
            return false;
        QStringView target = m_characters.span(found->targetStart, found->targetEnd);
        // The address ends at the first white space; whatever follows it, such as a quoted title,
        // is left out of the page.
        for (qsizetype i = 0; i < target.size(); ++i) {
            if (target[i].isSpace()) {
                target = target.first(i);
                break;
            }
        }
        // Nothing has been flushed or written yet, so a refused target makes the link's own source
        // appear as text instead of an anchor.
        if (!isSafeLinkTarget(target))
            return false;
        flush();
        m_out += u"<a href=\"";
        m_out += htmlEscape(target);
        m_out += u"\" rel=\"nofollow\">";
        // The label may hold code or emphasis but no links, at any depth, because wrap passes the
        // same setting on.
        m_out += inlineSpans(m_characters.span(found->textStart, found->textEnd).toString(), false);
        m_out += u"</a>";
        m_at = found->end;
        return true;
    }

    // "*" or "_" at the position, or nothing.
    char16_t emphasisMark(qsizetype at) const {
        if (m_characters.is(at, u'*'))
            return u'*';
        return m_characters.is(at, u'_') ? u'_' : char16_t(0);
    }

    // Both marks must be the same character, so "*_" does not open strong text. For "**a**" the
    // close is at 3, the content is position 2, and the writer goes on at 5. Without a closing
    // pair the marks are left to emphasis and then to plain text.
    bool strong() {
        const char16_t mark = emphasisMark(m_at);
        if (!mark || !m_characters.is(m_at + 1, mark))
            return false;
        const std::optional<qsizetype> close = matchDelimiter(mark, m_characters, m_at + 2);
        if (!close)
            return false;
        wrap(u"strong", m_at + 2, *close);
        m_at = *close + 2;
        return true;
    }

    bool emphasis() {
        const char16_t mark = emphasisMark(m_at);
        if (!mark)
            return false;
        // The content starts one past the mark, so "*a*" closes at 2 and the writer goes on at 3.
        const std::optional<qsizetype> close = matchEmphasis(mark, m_characters, m_at + 1);
        if (!close)
            return false;
        wrap(u"em", m_at + 1, *close);
        m_at = *close + 1;
        return true;
    }

    // Renders the inner text with a call of its own, so that markup can nest; the recursion ends
    // because the inner text is shorter by its marks. The element name is written unescaped and
    // has to be a literal from the caller.
    void wrap(QStringView element, qsizetype from, qsizetype to) {
        flush();
        m_out += u'<';
        m_out += element;
        m_out += u'>';
        m_out += inlineSpans(m_characters.span(from, to).toString(), m_allowLinks);
        m_out += u"</";
        m_out += element;
        m_out += u'>';
    }

    // Has to stay above the scanner: members are initialised in the order they are declared, and
    // the scanner is built from this one.
    const MarkdownCharacters m_characters;
    InlineMarkdownScanner m_scanner;
    const bool m_allowLinks;
    qsizetype m_at = 0;
    QString m_out;
    // Plain text as read, not yet escaped; flush escapes it and empties it.
    QString m_buffer;
};

QString inlineSpans(const QString& text, bool allowLinks) {
    // Text without a mark that can start markup is all plain.
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        // These are the characters the writer's steps begin at. A new kind of inline markup needs
        // its first character here as well, or text holding no other mark would skip the writer.
        return c == u'\\' || c == u'`' || c == u'[' || c == u'*' || c == u'_';
    });
    // Has to give the same result as the writer's flush, since both produce plain text for the
    // same page.
    if (plain)
        return htmlEscape(text).replace(u'\n', u"<br>"_qs);
    return InlineSpanWriter(text, allowLinks).run();
}

// Bare addresses linked, underscores inside words kept from starting emphasis; paths stay text.
QString inlineText(const QString& text) {
    // Both helpers give back Markdown text, not HTML, so they run before inlineSpans, which does
    // the escaping. Links are allowed here so that the addresses just linked become anchors, after
    // the same check of their target as other links.
    return inlineSpans(
        ReadingMarkdown::escapeIntraWordUnderscores(ReadingMarkdown::linkifyBareURLs(text)), true);
}

// Writes each item's marker as text in its own span, because the stylesheet turns the list's own
// numbering off for this class. An item without a marker therefore shows no number.
QString renderNumberedList(const QStringList& items) {
    QString out = u"<ol class=\"exact-numbered\">"_qs;
    for (const QString& item : items) {
        const ReadingMarkdown::NumberedParts parts = ReadingMarkdown::numberedDisplayParts(item);
        if (parts.marker.isEmpty())
            out += u"<li>"_qs + inlineText(parts.text) + u"</li>"_qs;
        else
            out += u"<li><span class=\"num\">"_qs + htmlEscape(parts.marker) + u"</span><span>"_qs +
                   inlineText(parts.text) + u"</span></li>"_qs;
    }
    return out + u"</ol>"_qs;
}

QString renderTable(const QStringList& headers, const QList<QStringList>& rows) {
    QString out = u"<table><thead><tr>"_qs;
    for (const QString& header : headers)
        out += u"<th>"_qs + inlineText(header) + u"</th>"_qs;
    out += u"</tr></thead><tbody>"_qs;
    // A row gets as many cells as it holds; it is not padded or cut to the number of headers.
    for (const QStringList& row : rows) {
        out += u"<tr>"_qs;
        for (const QString& cell : row)
            out += u"<td>"_qs + inlineText(cell) + u"</td>"_qs;
        out += u"</tr>"_qs;
    }
    return out + u"</tbody></table>"_qs;
}

QString renderBlock(const ReadingMarkdownBlock& block) {
    using Kind = ReadingMarkdownBlock::Kind;
    switch (block.kind()) {
    case Kind::heading: {
        // The stylesheet has rules for three heading levels, so others are brought into that
        // range: 5 becomes "h3" and 0 becomes "h1".
        const QString element = u"h"_qs + QString::number(qBound(1, block.level(), 3));
        return u'<' + element + u'>' + inlineText(block.text()) + u"</"_qs + element + u'>';
    }
    case Kind::code:
        // Code is escaped but not read for inline markup, and its line feeds stay, since this
        // element keeps them. The tab stop lets a keyboard user reach a wide block and scroll it.
        return u"<pre class=\"code\" tabindex=\"0\" role=\"region\" aria-label=\"Code block with "
               u"horizontal scrolling\">"_qs +
               htmlEscape(block.text()) + u"</pre>"_qs;
    case Kind::bulleted: {
        QString out = u"<ul>"_qs;
        for (const QString& item : block.items())
            out += u"<li>"_qs + inlineText(item) + u"</li>"_qs;
        return out + u"</ul>"_qs;
    }
    case Kind::numbered:
        return renderNumberedList(block.items());
    case Kind::table:
        return renderTable(block.headers(), block.rows());
    case Kind::paragraph:
        return u"<p>"_qs + inlineText(block.text()) + u"</p>"_qs;
    }
    // Reached only by a kind outside the cases above, which then adds nothing to the page.
    return {};
}

QString renderBlocks(const QString& text) {
    QString out;
    for (const ReadingMarkdownBlock& block : ReadingMarkdown::parseBlocks(text))
        out += renderBlock(block);
    return out;
}

// The system's locale, its short time format and its zone, looked up once: asking the system
// for them on every row costs more than the rest of the row.
struct TimeLabelFormatter {
    QLocale locale = QLocale::system();
    // Reads `locale`, so it has to be declared after it.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    QTimeZone zone = QTimeZone::systemTimeZone();
};

QString timeLabel(const QDateTime& timestamp) {
    // Built on the first call and kept until the program ends, so a later change of the system's
    // locale or time zone does not reach the labels.
    static const TimeLabelFormatter formatter;
    // Rows of one turn share their second; each thread keeps its last label.
    thread_local qint64 lastSecond = std::numeric_limits<qint64>::min();
    thread_local QString lastLabel;
    const qint64 second = timestamp.toSecsSinceEpoch();
    if (second != lastSecond) {
        lastLabel = formatter.locale.toString(timestamp.toTimeZone(formatter.zone).time(),
                                              formatter.format);
        lastSecond = second;
    }
    return lastLabel;
}

// Shows the tool's name and the first line of its detail: "Bash" with "git add .", a line feed and
// more gives "Bash git add .". The detail is trimmed first, so a leading blank line does not count
// as the first. Without a line feed indexOf gives -1, and left takes a negative length as the
// whole text.
QString toolLine(const ReadingToolDescriptor& tool) {
    const QString detail = tool.detail().value_or(QString()).trimmed();
    if (detail.isEmpty())
        return tool.name();
    return tool.name() + u' ' +
           QStringView(detail).left(detail.indexOf(u'\n')).trimmed().toString();
}

// The singular is used as it stands, without a "%1"; any other count, zero included, is put into
// the plural.
QString countLabel(qsizetype count, QStringView one, QStringView many) {
    return count == 1 ? one.toString() : many.toString().arg(count);
}

void renderImages(QString& out, const QList<ReadingImage>& images) {
    bool opened = false;
    for (const ReadingImage& image : images) {
        // One unusable image is passed over and the others are still shown.
        if (!isImageData(image.base64))
            continue;
        // The wrapper is opened at the first image that is kept, so a message with none leaves no
        // empty box.
        if (!opened)
            out += u"<div class=\"images\">";
        opened = true;
        out += u"<img alt=\"pasted image\" src=\"data:";
        // The media type has had no check here, unlike the data, so it is escaped before it goes
        // into the attribute.
        out += htmlEscape(image.mediaType);
        out += u";base64,";
        // Line breaks are dropped where there are any; most images have none.
        if (image.base64.contains(u'\n') || image.base64.contains(u'\r'))
            out += QString(image.base64).remove(u'\n').remove(u'\r');
        else
            out += image.base64;
        out += u"\">";
    }
    if (opened)
        out += u"</div>";
}

// Steps are Markdown and get the same block rendering as the message text. The caller leaves empty
// lists out, so a label for zero steps does not appear.
void renderReasoning(QString& out, const QStringList& steps) {
    out += u"<details class=\"reasoning\" open><summary>";
    out += htmlEscape(countLabel(steps.size(), u"1 reasoning step", u"%1 reasoning steps"));
    out += u"</summary><div class=\"reasoning-body\">";
    for (const QString& step : steps) {
        out += u"<div class=\"md step\">";
        out += renderBlocks(step);
        out += u"</div>";
    }
    out += u"</div></details>";
}

// Tool lines are escaped but not read as Markdown, so a pattern like "*.cpp" keeps its star. The
// output held by a descriptor is not part of the page.
void renderTools(QString& out, const QList<ReadingToolDescriptor>& tools) {
    out += u"<details class=\"tools\" open><summary>";
    out += htmlEscape(countLabel(tools.size(), u"Ran 1 tool", u"Ran %1 tools"));
    out += u"</summary><div class=\"tools-body\">";
    for (const ReadingToolDescriptor& tool : tools) {
        out += u"<div class=\"tool-line\">";
        out += htmlEscape(toolLine(tool));
        out += u"</div>";
    }
    out += u"</div></details>";
}

void renderHeader(QString& out, const ReadingMessage& message, const QString& assistantName) {
    out += u"<div class=\"header\"><span class=\"name\">";
    // Any role other than the user's gets the assistant's name, which a caller can supply and
    // which is therefore escaped.
    out += htmlEscape(message.role == ReadingRole::user ? u"You"_qs : assistantName);
    out += u"</span>";
    if (message.timestamp) {
        out += u" <span class=\"time\">";
        out += htmlEscape(timeLabel(*message.timestamp));
        out += u"</span>";
    }
    out += u"</div>";
}

// Builds one row: avatar or gutter, then header, text, images, reasoning and tools in that order,
// each left out when there is nothing to show. A grouped row has no header, so its time is not
// shown either.
void renderMessage(QString& out, const ReadingMessage& message, bool groupedWithPrevious,
                   const QString& assistantName) {
    // The role's raw value serves as a class name that rules such as ".row.user" and
    // ".avatar.assistant" select on, so renaming it would lose those styles.
    const QString role = rawValue(message.role);
    out += u"<div class=\"row ";
    out += role;
    out += groupedWithPrevious ? QStringView(u" grouped\">") : QStringView(u"\">");
    if (groupedWithPrevious) {
        // The empty gutter is as wide as the avatar, which keeps the text of grouped rows in line
        // with the first.
        out += u"<div class=\"gutter\"></div>";
    } else {
        out += u"<div class=\"avatar ";
        out += role;
        out += message.role == ReadingRole::user ? QStringView(u"\">👤</div>")
                                                 : QStringView(u"\">✨</div>");
    }
    out += u"<div class=\"body\">";
    if (!groupedWithPrevious)
        renderHeader(out, message, assistantName);
    if (!message.text.isEmpty()) {
        out += u"<div class=\"md\">";
        out += renderBlocks(message.text);
        out += u"</div>";
    }
    renderImages(out, message.images);
    if (!message.reasoning.isEmpty())
        renderReasoning(out, message.reasoning);
    if (!message.toolActivity.isEmpty())
        renderTools(out, message.toolActivity);
    out += u"</div></div>\n";
}

// Room for the rows, so that a long conversation is not copied again and again as it grows: the
// markup of a row, its texts twice over for their markup, and its images.
qsizetype estimatedBodySize(const QList<ReadingMessage>& messages) {
    qsizetype size = 64;
    for (const ReadingMessage& message : messages) {
        // A message of 1000 units with two tool calls counts as 400 + 2000 + 192 = 2592. The sum
        // only sizes a reservation: if it is too low the string still grows as needed.
        size += 400 + message.text.size() * 2 + message.toolActivity.size() * 96;
        for (const QString& step : message.reasoning)
            size += 64 + step.size() * 2;
        for (const ReadingImage& image : message.images)
            size += 96 + image.base64.size();
    }
    return size;
}

void renderBody(QString& out, const QList<ReadingMessage>& messages, const QString& assistantName) {
    if (messages.isEmpty()) {
        out += u"<div class=\"empty\">No conversation to show.</div>";
        return;
    }
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Grouping goes by role alone, whatever time lies between: of user, assistant, assistant,
        // the third row is grouped.
        const bool grouped = i > 0 && messages[i - 1].role == messages[i].role;
        renderMessage(out, messages[i], grouped, assistantName);
    }
}

// Both themes fill these fields by position, so a field that is added or moved has to change in
// both of them, and a new one needs its mark in fillStylesheet. The views point at string
// literals, which last as long as the program.
struct ThemeColours {
    QStringView page, text, muted, userRow, userAccent, assistantAvatar, panel, border, inlineCode,
        inlineCodeBackground, accent;
};

constexpr ThemeColours lightColours{u"#ffffff",
                                    u"#1d1d1f",
                                    u"rgba(0,0,0,0.5)",
                                    u"rgba(0,122,255,0.08)",
                                    u"rgba(0,122,255,0.55)",
                                    u"#c7c7c7",
                                    u"#f5f5f5",
                                    u"rgba(0,0,0,0.18)",
                                    u"#c71f59",
                                    u"rgba(0,0,0,0.05)",
                                    u"#007aff"};
constexpr ThemeColours darkColours{u"#1c1c1e",
                                   u"#f2f2f7",
                                   u"rgba(255,255,255,0.55)",
                                   u"rgba(0,122,255,0.16)",
                                   u"rgba(0,122,255,0.7)",
                                   u"#4d4d4d",
                                   u"#1f1f1f",
                                   u"rgba(255,255,255,0.18)",
                                   u"#ff809e",
                                   u"rgba(255,255,255,0.10)",
                                   u"#007aff"};

// One rule a line; "{name}" marks stand for the theme's colours.
constexpr QStringView stylesheetTemplate =
    u"* { box-sizing: border-box; }\n"
    u"html, body { width: 100%; max-width: 100%; }\n"
    u"body { margin: 0; background: {page}; color: {text}; font-family: -apple-system, "
    u"BlinkMacSystemFont, \"Segoe UI\", system-ui, sans-serif; font-size: 15px; line-height: 1.46; "
    u"-webkit-font-smoothing: antialiased; }\n"
    u"/* @define PLI-63F2D363 a70834ca-7894-4a55-bbd5-e5472f104b64 \"Reading keeps every "
    u"conversation inside the visible page width\" */\n"
    u".reading { width: 100%; max-width: 720px; min-width: 0; margin: 0 auto; padding: 8px 0 40px; "
    u"}\n"
    u".empty { color: {muted}; padding: 24px 20px; }\n"
    u".row { display: flex; width: 100%; max-width: 100%; min-width: 0; gap: 8px; padding: 10px "
    u"20px "
    u"2px; }\n"
    u".row.grouped { padding-top: 2px; }\n"
    u".row.user { background: {userRow}; box-shadow: inset 3px 0 0 {userAccent}; }\n"
    u".gutter, .avatar { width: 36px; min-width: 36px; height: 36px; }\n"
    u".avatar { border-radius: 8px; display: flex; align-items: center; justify-content: center; "
    u"font-size: 16px; }\n"
    u".avatar.user { background: {accent}; }\n"
    u".avatar.assistant { background: {assistantAvatar}; }\n"
    u".body { flex: 1 1 0%; width: 0; min-width: 0; max-width: 100%; }\n"
    u".header { margin-bottom: 1px; }\n"
    u".name { font-weight: 800; font-size: 15px; }\n"
    u".time { color: {muted}; font-size: 12px; margin-left: 6px; }\n"
    u".md, .reasoning-body, .tools-body { min-width: 0; max-width: 100%; }\n"
    u".md { font-size: 15px; overflow-wrap: anywhere; word-break: break-word; }\n"
    u".md p { margin: 6px 0; }\n"
    u".md h1 { font-size: 19px; font-weight: 800; margin: 8px 0 2px; }\n"
    u".md h2 { font-size: 16px; font-weight: 800; margin: 8px 0 2px; }\n"
    u".md h3 { font-size: 15px; font-weight: 800; margin: 8px 0 2px; }\n"
    u".md ul, .md ol { margin: 4px 0; padding-left: 22px; }\n"
    u".md ol.exact-numbered { list-style: none; padding-left: 0; }\n"
    u".md ol.exact-numbered li { display: flex; gap: 8px; }\n"
    u".md .num { color: {muted}; min-width: 1.8em; font-variant-numeric: tabular-nums; }\n"
    u".md li { margin: 3px 0; }\n"
    u".md pre.code { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: "
    u"12.5px; "
    u"background: {panel}; border: 1px solid {border}; border-radius: 8px; width: 100%; max-width: "
    u"100%; padding: 10px; overflow-x: auto; white-space: pre; overflow-wrap: normal; word-break: "
    u"normal; margin: 6px 0; }\n"
    u".md code.inline { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: "
    u"13px; color: {inlineCode}; background: {inlineCodeBackground}; padding: 1px 4px; "
    u"border-radius: 4px; }\n"
    u".md table { width: 100%; max-width: 100%; table-layout: fixed; border-collapse: collapse; "
    u"margin: 6px 0; background: {panel}; border: 1px solid {border}; border-radius: 8px; "
    u"overflow: "
    u"hidden; }\n"
    u".md th, .md td { min-width: 0; text-align: left; vertical-align: top; padding: 6px 14px; "
    u"overflow-wrap: anywhere; word-break: break-word; }\n"
    u".md th { font-weight: 700; border-bottom: 1px solid {border}; }\n"
    u".md a { color: {accent}; text-decoration: none; }\n"
    u".images img { width: auto; max-width: 100%; height: auto; max-height: 360px; border-radius: "
    u"8px; border: 1px solid {border}; margin-top: 4px; display: block; }\n"
    u"details.reasoning { margin-top: 6px; }\n"
    u"details.reasoning > summary { color: {accent}; font-size: 13px; font-weight: 700; cursor: "
    u"pointer; list-style: none; }\n"
    u".reasoning-body { border-left: 2px solid {muted}; margin-left: 2px; padding-left: 10px; "
    u"opacity: 0.8; margin-top: 6px; }\n"
    u".reasoning-body .step { margin: 10px 0; }\n"
    u"details.tools { margin-top: 6px; }\n"
    u"details.tools > summary { color: {muted}; font-size: 13px; font-weight: 600; cursor: "
    u"pointer; "
    u"list-style: none; }\n"
    u".tools-body { border-left: 2px solid {muted}; margin-left: 2px; padding-left: 10px; "
    u"margin-top: 4px; }\n"
    u".tools-body .tool-line { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; "
    u"font-size: 12.5px; color: {muted}; margin: 4px 0; overflow-wrap: anywhere; word-break: "
    u"break-word; }\n";

QString fillStylesheet(const ThemeColours& colours) {
    // The closing brace is part of each mark, so "{inlineCode}" does not match the start of
    // "{inlineCodeBackground}". A mark used in the template but not listed here would stay in the
    // page as it is.
    const std::pair<QStringView, QStringView> marks[] = {
        {u"{page}", colours.page},
        {u"{text}", colours.text},
        {u"{muted}", colours.muted},
        {u"{userRow}", colours.userRow},
        {u"{userAccent}", colours.userAccent},
        {u"{assistantAvatar}", colours.assistantAvatar},
        {u"{panel}", colours.panel},
        {u"{border}", colours.border},
        {u"{inlineCodeBackground}", colours.inlineCodeBackground},
        {u"{inlineCode}", colours.inlineCode},
        {u"{accent}", colours.accent},
    };
    QString sheet = stylesheetTemplate.toString();
    for (const auto& [mark, colour] : marks)
        sheet.replace(mark.toString(), colour.toString());
    return sheet;
}

// Both sheets are filled once, on the first call, and kept, so the returned reference stays valid
// and later pages skip the replacing. Initialising local statics is thread-safe in C++.
const QString& stylesheet(bool isLight) {
    static const QString light = fillStylesheet(lightColours);
    static const QString dark = fillStylesheet(darkColours);
    return isLight ? light : dark;
}

QString assistantName(ReadingTranscriptKind kind) {
    switch (kind) {
    case ReadingTranscriptKind::claude:
        return u"Claude"_qs;
    case ReadingTranscriptKind::codex:
        return u"Codex"_qs;
    case ReadingTranscriptKind::gemini:
        return u"Gemini"_qs;
    case ReadingTranscriptKind::antigravity:
        return u"Antigravity"_qs;
    }
    // Covers a value outside the cases above.
    return u"Claude"_qs;
}

} // namespace transcriptHTML

using namespace transcriptHTML;

QString renderDocument(QStringView jsonl, bool isLight, const QString& title) {
    // A transcript whose kind cannot be told is parsed and labelled as Claude's.
    const ReadingTranscriptKind kind =
        ReadingTranscriptParser::detect(jsonl, true).value_or(ReadingTranscriptKind::claude);
    return renderDocument(jsonl, kind, isLight, title);
}

QString renderDocument(QStringView jsonl, ReadingTranscriptKind kind, bool isLight,
                       const QString& title) {
    // The same kind picks the parser and the name, so the two cannot disagree.
    return renderDocument(ReadingTranscriptParser::parse(jsonl, kind), assistantName(kind), isLight,
                          title);
}

// Here `assistantName` is the parameter, which hides the function of that name, so callers with
// their own messages choose the name shown.
QString renderDocument(const QList<ReadingMessage>& messages, const QString& assistantName,
                       bool isLight, const QString& title) {
    const QString& sheet = stylesheet(isLight);
    QString document;
    document.reserve(sheet.size() + title.size() + 512 + estimatedBodySize(messages));
    document += u"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
                u"name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    document += htmlEscape(title);
    document += u"</title>\n<style>";
    // Goes in unescaped: browsers do not decode entities inside a style element, so an escaped ">"
    // would break selectors such as "details.tools > summary".
    document += sheet;
    document += u"</style>\n</head>\n<body class=\"";
    // The class just names the theme; the colours are already filled into the sheet, which has no
    // rule for either class.
    document += isLight ? QStringView(u"light") : QStringView(u"dark");
    document += u"\">\n<main class=\"reading\">\n";
    renderBody(document, messages, assistantName);
    document += u"\n</main>\n</body>\n</html>";
    return document;
}

} // namespace pelicarte::ReadingTranscriptHTML
