/*
 * Turns Markdown source into plain characters plus the format and link ranges over them. The
 * source is first rewritten and its line-start markers are escaped, then md4c parses it and calls
 * back into one collector, which grows the text and notes where each span opens and closes. The
 * closed spans become formats, and those with a destination also become links. Positions are
 * offsets into the collected text in QChar units, not into the source, so text may only be
 * appended while spans are open.
 */
#include "PelicarteKit/reading/views/InlineText.h"

#include "PelicarteCore/reading/ReadingMarkdown.h"

#include <QFontDatabase>
#include <QHash>

#include <md4c.h>

namespace pelicarte {

namespace {

enum class InlineStyle { emphasis, strong, strikethrough, code, link };

// A span md4c has entered but not left. Its length is unknown until then, so only the offset where
// its text begins is kept.
struct OpenSpan {
    InlineStyle style;
    int start;
    QUrl destination;
};

struct InlineSpan {
    InlineStyle style;
    int start;
    int length;
    QUrl destination;
};

// The state shared by the md4c callbacks through their userdata pointer. Spans nest, so `open`
// works as a stack, while `spans` lists them in the order they close.
struct InlineCollector {
    QString text;
    QList<OpenSpan> open;
    QList<InlineSpan> spans;
    int paragraphs = 0;
};

// md4c splits an attribute into pieces wherever an entity occurs and ends the offsets with one
// equal to the size, which stops the loop and makes reading i + 1 valid. An href "a?x=1&amp;y=2"
// comes as three pieces and gives "a?x=1&y=2".
QString attributeText(const MD_ATTRIBUTE& attribute) {
    QString result;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET from = attribute.substr_offsets[i];
        const MD_OFFSET to = attribute.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(attribute.text + from, qsizetype(to - from));
        result += attribute.substr_types[i] == MD_TEXT_ENTITY ? InlineText::decodeEntity(piece)
                                                               : piece;
    }
    return result;
}

std::optional<InlineStyle> styleOf(MD_SPANTYPE type) {
    switch (type) {
    case MD_SPAN_EM:
        return InlineStyle::emphasis;
    case MD_SPAN_STRONG:
        return InlineStyle::strong;
    case MD_SPAN_DEL:
        return InlineStyle::strikethrough;
    case MD_SPAN_CODE:
        return InlineStyle::code;
    case MD_SPAN_A:
        return InlineStyle::link;
    default:
        // An image span shows its alt text, which arrives as plain text; nothing is loaded.
        return std::nullopt;
    }
}

int enterInlineBlock(MD_BLOCKTYPE type, void*, void* userdata) {
    auto& collector = *static_cast<InlineCollector*>(userdata);
    // Only the second and later paragraphs add a gap, so the text never starts with blank lines.
    // "a\n\nb" comes out unchanged, and further empty lines between the two collapse into the same
    // gap.
    if (type == MD_BLOCK_P && collector.paragraphs++ > 0)
        collector.text += QStringLiteral("\n\n");
    return 0;
}

int leaveInlineBlock(MD_BLOCKTYPE, void*, void*) { return 0; }

// Returning 0 lets md4c go on; any other value would abort the parse. A span without a style
// pushes nothing, and leaveInlineSpan skips it by the same test, which keeps the stack paired.
int enterInlineSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    auto& collector = *static_cast<InlineCollector*>(userdata);
    const std::optional<InlineStyle> style = styleOf(type);
    if (!style)
        return 0;
    QUrl destination;
    if (type == MD_SPAN_A)
        destination = QUrl(attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
    collector.open.append({*style, int(collector.text.size()), destination});
    return 0;
}

int leaveInlineSpan(MD_SPANTYPE type, void*, void* userdata) {
    auto& collector = *static_cast<InlineCollector*>(userdata);
    const std::optional<InlineStyle> style = styleOf(type);
    if (!style || collector.open.isEmpty())
        return 0;
    // md4c closes spans innermost first, so the last one opened is the one ending. "*a **b***"
    // collects "a b", and records strong at 2, length 1, before emphasis at 0, length 3.
    const OpenSpan span = collector.open.takeLast();
    const int length = int(collector.text.size()) - span.start;
    // A span around no text, such as "[](x)", leaves nothing to format or click and is dropped.
    if (length > 0)
        collector.spans.append({span.style, span.start, length, span.destination});
    return 0;
}

int inlineTextPiece(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    auto& collector = *static_cast<InlineCollector*>(userdata);
    switch (type) {
    // Soft breaks stay line breaks instead of becoming spaces, so the text keeps the lines of its
    // source.
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        collector.text += QLatin1Char('\n');
        break;
    case MD_TEXT_NULLCHAR:
        collector.text += QChar(0xFFFD);
        break;
    // md4c passes entities on undecoded. This is also the way back for the leading blanks that
    // escapedLine writes as entities.
    case MD_TEXT_ENTITY:
        collector.text += InlineText::decodeEntity(QString::fromUtf8(text, qsizetype(size)));
        break;
    default:
        collector.text += QString::fromUtf8(text, qsizetype(size));
        break;
    }
    return 0;
}

std::optional<InlineCollector> parseInline(const QString& source) {
    // The callbacks receive pointers into these bytes, so the array has to live until md_parse
    // returns.
    const QByteArray bytes = source.toUtf8();
    MD_PARSER parser{};
    parser.abi_version = 0;
    // With NOHTML, tags arrive as ordinary text. Tables are not enabled, so pipes stay plain
    // characters too.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = enterInlineBlock;
    parser.leave_block = leaveInlineBlock;
    parser.enter_span = enterInlineSpan;
    parser.leave_span = leaveInlineSpan;
    parser.text = inlineTextPiece;
    InlineCollector collector;
    if (md_parse(bytes.constData(), MD_SIZE(bytes.size()), &parser, &collector) != 0)
        return std::nullopt;
    return collector;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// A line made only of one character, blanks between allowed: a rule or a setext underline.
bool isRunOf(QStringView line, QChar marker, int minimum) {
    // Only markers count towards the minimum: "- - -" has three, while "-a-" fails at the letter.
    int count = 0;
    for (const QChar c : line) {
        if (c == marker)
            ++count;
        else if (!isBlank(c))
            return false;
    }
    return count >= minimum;
}

// The end of the line counts as a blank because a bare "-" or "1." already starts an empty list
// item.
bool blankOrEnd(QStringView line, qsizetype at) { return at >= line.size() || isBlank(line[at]); }

// Where in the line (after its leading blanks) a backslash must go, or -1.
qsizetype blockMarkerAt(QStringView line) {
    if (line.isEmpty())
        return -1;
    const QChar first = line[0];
    // Both are escaped whatever follows, even in "#tag", which is no heading. The extra backslash
    // never shows, since Markdown drops one placed before ASCII punctuation.
    if (first == QLatin1Char('#') || first == QLatin1Char('>'))
        return 0;
    if (first == QLatin1Char('=') && isRunOf(line, first, 1))
        return 0;
    // One dash is enough, as a line of dashes under text would turn that text into a heading.
    if (first == QLatin1Char('-') && isRunOf(line, first, 1))
        return 0;
    // A rule needs three markers, so a line starting with "**bold**" is left to be parsed as
    // strong text.
    if ((first == QLatin1Char('*') || first == QLatin1Char('_')) && isRunOf(line, first, 3))
        return 0;
    // A bullet needs a blank after it: "- item" is escaped, "-5" is not.
    if ((first == QLatin1Char('-') || first == QLatin1Char('+') || first == QLatin1Char('*')) &&
        (blankOrEnd(line, 1) || isRunOf(line, first, 3)))
        return 0;
    // Fences start at three characters, so a line starting with a code span in single backticks
    // keeps it.
    if ((first == QLatin1Char('`') || first == QLatin1Char('~')) &&
        line.startsWith(QString(3, first)))
        return 0;
    qsizetype digits = 0;
    while (digits < line.size() && digits < 10 && line[digits].isDigit())
        ++digits;
    // The backslash goes before the dot or bracket, because before a digit it would be shown. "12.
    // May" gives 2 and becomes "12\. May"; "3.14" has no blank after the dot and stays as it is.
    if (digits > 0 && digits < line.size() &&
        (line[digits] == QLatin1Char('.') || line[digits] == QLatin1Char(')')) &&
        blankOrEnd(line, digits + 1))
        return digits;
    return -1;
}

QString escapedLine(QStringView line) {
    qsizetype lead = 0;
    QString result;
    // Markdown strips blanks at the start of a paragraph's line, so they travel as entities and
    // are decoded again in inlineTextPiece. "  - x" becomes "&#32;&#32;\- x".
    while (lead < line.size() && isBlank(line[lead])) {
        result += line[lead] == QLatin1Char('\t') ? QStringLiteral("&#9;") : QStringLiteral("&#32;");
        ++lead;
    }
    const QStringView rest = line.mid(lead);
    const qsizetype marker = blockMarkerAt(rest);
    if (marker < 0)
        return result.append(rest);
    return result.append(rest.left(marker)).append(QLatin1Char('\\')).append(rest.mid(marker));
}

// The background is translucent, so what shows depends on the page beneath; MarkdownTextBlock
// blends the two before it adjusts the text colour for contrast.
struct ColourPair {
    QColor text;
    QColor background;
};

ColourPair codeColours(bool isLight) {
    if (isLight)
        return {QColor::fromRgbF(0.78f, 0.12f, 0.35f), QColor::fromRgbF(0, 0, 0, 0.05f)};
    return {QColor::fromRgbF(1.0f, 0.5f, 0.62f), QColor::fromRgbF(1, 1, 1, 0.1f)};
}

QTextCharFormat formatOf(const InlineSpan& span, bool isLight) {
    QTextCharFormat format;
    switch (span.style) {
    case InlineStyle::emphasis:
        format.setFontItalic(true);
        break;
    case InlineStyle::strong:
        format.setFontWeight(QFont::Bold);
        break;
    case InlineStyle::strikethrough:
        format.setFontStrikeOut(true);
        break;
    case InlineStyle::code: {
        const ColourPair colours = codeColours(isLight);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        format.setFontFamilies(mono.families());
        format.setFontFixedPitch(true);
        // The size is fixed and does not follow the body size of the text around it.
        format.setFontPointSize(13);
        format.setForeground(colours.text);
        format.setBackground(colours.background);
        break;
    }
    case InlineStyle::link:
        // Only the anchor and the colour are set. MarkdownTextBlock can then paint a link as a
        // colour run without shaping its glyphs separately; any further property here would change
        // that.
        format.setAnchor(true);
        format.setAnchorHref(span.destination.toString());
        format.setForeground(QColor(isLight ? QColor(0, 0x58, 0xd0) : QColor(0x4d, 0x9d, 0xff)));
        break;
    }
    return format;
}

// A code span that holds an absolute path opens it, underlined, in the code colours.
std::optional<QUrl> codePathLink(const QString& text, const InlineSpan& span) {
    // Blanks inside the backticks are left out of the path, though the link still covers the whole
    // span.
    const QString path = text.mid(span.start, span.length).trimmed();
    if (!ReadingMarkdown::isLinkableAbsolutePath(path))
        return std::nullopt;
    const QUrl url(ReadingMarkdown::openURLString(path));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

// The end is exclusive: a link at 4 with length 3 answers for 4, 5 and 6. The first match wins,
// and the pointer is valid only while `links` is unchanged.
const InlineText::Link* InlineText::linkAt(int position) const {
    for (const Link& link : links)
        if (position >= link.start && position < link.start + link.length)
            return &link;
    return nullptr;
}

InlineText InlineText::render(const QString& source, bool isLight) {
    // Escaping comes after the three rewrites, so it judges the line starts md4c will actually
    // see.
    const QString rewritten = ReadingMarkdown::escapeIntraWordUnderscores(
        ReadingMarkdown::linkifyAbsolutePaths(ReadingMarkdown::linkifyBareURLs(source)));
    const std::optional<InlineCollector> parsed = parseInline(escapeBlockMarkers(rewritten));
    InlineText result;
    // If md4c gives up, the reader gets the untouched source without formats or links, not the
    // rewritten text.
    if (!parsed) {
        result.text = source;
        return result;
    }
    result.text = parsed->text;
    for (const InlineSpan& span : parsed->spans) {
        QTextCharFormat format = formatOf(span, isLight);
        QUrl destination = span.destination;
        // A code span has no destination of its own. One found here goes through the same check
        // below as a Markdown link's, so it can be hit and focused like one.
        if (span.style == InlineStyle::code) {
            if (const std::optional<QUrl> link = codePathLink(result.text, span)) {
                destination = *link;
                format.setAnchor(true);
                format.setAnchorHref(link->toString());
                format.setFontUnderline(true);
            }
        }
        result.formats.append({span.start, span.length, format});
        // A link with an empty destination, as in "[a]()", keeps its colour but cannot be clicked
        // or reached by keyboard.
        if (!destination.isEmpty())
            result.links.append({span.start, span.length, destination});
    }
    return result;
}

QString InlineText::escapeBlockMarkers(const QString& source) {
    // Empty lines survive the split and are written back, so paragraph breaks in the source still
    // reach md4c.
    const QList<QStringView> lines = QStringView(source).split(QLatin1Char('\n'));
    QString result;
    result.reserve(source.size() + 16);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result += QLatin1Char('\n');
        result += escapedLine(lines[i]);
    }
    return result;
}

QString InlineText::decodeEntity(QStringView entity) {
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QString(QChar(0xA9))}, {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("trade"), QString(QChar(0x2122))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("larr"), QString(QChar(0x2190))},
        {QStringLiteral("rarr"), QString(QChar(0x2192))},
        {QStringLiteral("times"), QString(QChar(0xD7))},
        {QStringLiteral("middot"), QString(QChar(0xB7))},
        {QStringLiteral("deg"), QString(QChar(0xB0))}};
    // Anything not shaped like "&...;" with at least one character between is returned as it came.
    if (entity.size() < 3 || entity.front() != QLatin1Char('&') ||
        entity.back() != QLatin1Char(';'))
        return entity.toString();
    const QStringView body = entity.mid(1, entity.size() - 2);
    if (!body.startsWith(QLatin1Char('#')))
        return named.value(body.toString(), entity.toString());
    // "&#x26;" leaves "#x26", whose "26" is read in base 16, and "&#38;" leaves "38" in base 10;
    // both give 38, an ampersand.
    const bool hex = body.size() > 1 && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'));
    bool ok = false;
    const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    // Missing digits, overflow, zero, surrogates and values past the Unicode range become the
    // replacement character.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString(QChar(0xFFFD));
    const char32_t character = code;
    // Characters above 0xFFFF take two QChars, and the span offsets count both.
    return QString::fromUcs4(&character, 1);
}

} // namespace pelicarte
