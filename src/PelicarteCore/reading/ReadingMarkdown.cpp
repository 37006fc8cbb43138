/*
 * Splits Markdown text into blocks in one walk over its lines, and rewrites inline text in walks
 * over its characters. The block walk tries fence, heading, table, bullet, number and blank in
 * that order, and a line that fits none opens a paragraph; the same line tests decide where a
 * paragraph ends. The inline walks turn addresses and absolute paths into links or escape
 * underscores inside words. They copy untouched stretches in one piece, and they count open
 * brackets or ask InlineMarkdownScanner to recognise links that are already there.
 */
#include "PelicarteCore/reading/ReadingMarkdown.h"

#include "PelicarteCore/reading/InlineMarkdownScanner.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QUrl>

#include <array>

namespace pelicarte::ReadingMarkdown {

// Internal linkage lets the compiler inline these helpers into the per-character walks.
namespace markdownText {
namespace {

constexpr std::array<QStringView, 2> listDelimiters = {u".", u")"};
constexpr std::array<QStringView, 2> schemes = {u"https://", u"http://"};

bool isBlank(QStringView line) {
    return ScreenText::trimmed(line).isEmpty();
}

// Whatever follows the backticks is ignored, and code() uses the same test for the closing line,
// so "```cpp" can end a block as well as open one.
bool opensFence(QStringView line) {
    return ScreenText::trimmed(line).startsWith(u"```");
}

// Only spaces are skipped, so a list marker behind a tab is not found.
QStringView withoutLeadingSpaces(QStringView line) {
    qsizetype start = 0;
    while (start < line.size() && line[start] == u' ')
        ++start;
    return line.sliced(start);
}

// Units to step over for the character at `at`, which must lie inside the text. A lone surrogate
// counts as 1, so walks move on through broken text too.
qsizetype scalarLength(QStringView text, qsizetype at) {
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

char32_t scalarAt(QStringView text, qsizetype at) {
    return scalarLength(text, at) == 2 ? QChar::surrogateToUcs4(text[at], text[at + 1])
                                       : text[at].unicode();
}

// Needs `at` above 0; followsWhitespace rules out 0 before it calls.
char32_t scalarBefore(QStringView text, qsizetype at) {
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], text[at - 1]);
    return text[at - 1].unicode();
}

bool isAllNumeric(QStringView text) {
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); i += scalarLength(text, i)) {
        // isNumber takes every Unicode number character, such as "½", not just 0 to 9.
        if (!QChar::isNumber(scalarAt(text, i)))
            return false;
    }
    return true;
}

bool isAllLettersOrNumbers(QStringView text) {
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); i += scalarLength(text, i)) {
        if (!QChar::isLetterOrNumber(scalarAt(text, i)))
            return false;
    }
    return true;
}

bool hasLetterOrNumber(QStringView text) {
    for (qsizetype i = 0; i < text.size(); i += scalarLength(text, i)) {
        if (QChar::isLetterOrNumber(scalarAt(text, i)))
            return true;
    }
    return false;
}

// The number's digits and delimiter, when the line (without leading spaces) opens with them.
// `needsSpace` also asks for a space right after the delimiter.
qsizetype numberedMarkerLength(QStringView rest, bool needsSpace) {
    for (const QStringView delimiter : listDelimiters) {
        const qsizetype at = rest.indexOf(delimiter);
        // A delimiter that fails here leaves the next one its chance: in "1) see a.b" the text
        // before "." is not numeric, but the text before ")" is, which gives 2.
        if (at < 0 || !isAllNumeric(rest.first(at)))
            continue;
        // With `needsSpace`, "2.5 GB" is no list item, because "5" follows the delimiter.
        if (needsSpace && (at + 1 >= rest.size() || rest[at + 1] != u' '))
            continue;
        return at + 1;
    }
    return 0;
}

// 1 to 3 for "# " to "### "; 0 for no heading, and for four to six "#", which are none either.
int headingLevel(QStringView line) {
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    // The size test must come before the index: a line of nothing but "#" has no character behind
    // them.
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line[hashes] != u' ')
        return 0;
    return hashes <= 3 ? int(hashes) : 0;
}

bool isBullet(QStringView line) {
    const QStringView rest = withoutLeadingSpaces(line);
    return rest.startsWith(u"- ") || rest.startsWith(u"* ");
}

// Call only for a line that passed isBullet, which guarantees the two units cut off here.
QString stripBullet(QStringView line) {
    return ScreenText::trimmed(withoutLeadingSpaces(line).sliced(2)).toString();
}

bool isOrdered(QStringView line) {
    return numberedMarkerLength(withoutLeadingSpaces(line), true) > 0;
}

// Keeps the marker and puts exactly one space behind it: "  3)   tea" becomes "3) tea". A line
// without a marker only loses its leading spaces.
QString stripOrdered(QStringView line) {
    const QStringView rest = withoutLeadingSpaces(line);
    const qsizetype marker = numberedMarkerLength(rest, false);
    if (marker == 0)
        return rest.toString();
    QString item = rest.first(marker).toString();
    item += u' ';
    item += ScreenText::trimmed(rest.sliced(marker));
    return item;
}

// Cuts a row at its unescaped pipes, then drops the empty cell that an outer pipe leaves at either
// end: "| a | b\|c |" gives "a" and "b|c".
QStringList splitTableRow(QStringView line) {
    const QStringView row = ScreenText::trimmed(line);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        // The backslash is dropped only before a pipe. Otherwise both characters are kept and
        // passed together, so the second of two backslashes does not escape a pipe behind them.
        if (c == u'\\' && i + 1 < row.size()) {
            if (row[i + 1] != u'|')
                cell += c;
            cell += row[++i];
        } else if (c == u'|') {
            cells << ScreenText::trimmed(cell).toString();
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << ScreenText::trimmed(cell).toString();
    // At most one empty cell goes from each end, so empty cells further in keep their columns. A
    // lone "|" gives two empty cells and ends as an empty list, hence the check before last().
    if (cells.first().isEmpty())
        cells.removeFirst();
    if (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

bool isSeparatorCell(QStringView cell) {
    if (cell.isEmpty() || !cell.contains(u'-'))
        return false;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        // A colon may stand only first or last: ":-:" passes and "-:-" does not.
        if (c == u':' ? (i != 0 && i != cell.size() - 1) : c != u'-')
            return false;
    }
    return true;
}

bool isTableSeparator(QStringView line) {
    // Without this test a plain "---" below a line of text would pass as a separator of one
    // column.
    if (!ScreenText::trimmed(line).contains(u'|'))
        return false;
    const QStringList cells = splitTableRow(line);
    if (cells.isEmpty())
        return false;
    for (const QString& cell : cells) {
        if (!isSeparatorCell(ScreenText::trimmed(cell)))
            return false;
    }
    return true;
}

// Walks the lines once; each step emits one block or skips a blank line.
class BlockParser {
public:
    explicit BlockParser(const QList<QStringView>& lines) : m_lines(lines) {}

    QList<ReadingMarkdownBlock> run() {
        QList<ReadingMarkdownBlock> blocks;
        // This ends because each branch of next() moves `m_at` on by at least one line; a new
        // branch must do so too.
        while (m_at < m_lines.size()) {
            if (std::optional<ReadingMarkdownBlock> block = next())
                blocks << *block;
        }
        return blocks;
    }

private:
    // Needs the header and the separator line together, which lets table() skip two lines
    // unchecked. Their column counts are not compared.
    bool startsTable(qsizetype at) const {
        return m_lines[at].contains(u'|') && at + 1 < m_lines.size() &&
               isTableSeparator(m_lines[at + 1]);
    }

    // Where a line fits several tests, the first one wins: "- a | b" above "---|---" becomes a
    // table header, not a bullet.
    std::optional<ReadingMarkdownBlock> next() {
        const QStringView line = m_lines[m_at];
        if (opensFence(line))
            return code();
        if (const int level = headingLevel(line)) {
            ++m_at;
            // The slice skips the "#" characters and the space behind them: "## Tea" has level 2
            // and is cut from index 3.
            return ReadingMarkdownBlock::heading(
                level, ScreenText::trimmed(line.sliced(level + 1)).toString());
        }
        if (startsTable(m_at)) {
            const QStringList headers = splitTableRow(line);
            // A header row of only empty cells makes no table, and its line goes on to the tests
            // below.
            for (const QString& header : headers) {
                if (!header.isEmpty())
                    return table(headers);
            }
        }
        if (isBullet(line))
            return ReadingMarkdownBlock::bulleted(collectList(isBullet, stripBullet));
        if (isOrdered(line))
            return ReadingMarkdownBlock::numbered(collectList(isOrdered, stripOrdered));
        if (isBlank(line)) {
            ++m_at;
            return std::nullopt;
        }
        return paragraph();
    }

    ReadingMarkdownBlock code() {
        QStringList body;
        // Starts behind the opening fence, whose own text is dropped. A block that is never closed
        // runs to the end of the text.
        for (++m_at; m_at < m_lines.size(); ++m_at) {
            if (opensFence(m_lines[m_at])) {
                ++m_at;
                break;
            }
            body << m_lines[m_at].toString();
        }
        return ReadingMarkdownBlock::code(body.join(u'\n'));
    }

    ReadingMarkdownBlock table(const QStringList& headers) {
        QList<QStringList> rows;
        for (m_at += 2; m_at < m_lines.size(); ++m_at) {
            const QStringView line = m_lines[m_at];
            // The line that ends the table is not consumed, so next() reads it as the start of
            // another block.
            if (isBlank(line) || !line.contains(u'|'))
                break;
            QStringList cells = splitTableRow(line);
            // Gives each row as many cells as the header: short rows gain empty cells, longer ones
            // lose their surplus.
            cells.resize(headers.size());
            rows << cells;
        }
        return ReadingMarkdownBlock::table(headers, rows);
    }

    // Gathers neighbouring items of one kind into a flat list, indented ones included, as the item
    // tests ignore leading spaces. The caller has already tested the current line, so at least one
    // item is consumed.
    QStringList collectList(bool (*isItem)(QStringView), QString (*strip)(QStringView)) {
        QStringList items;
        while (m_at < m_lines.size()) {
            if (isItem(m_lines[m_at])) {
                items << strip(m_lines[m_at++]);
                continue;
            }
            // Text directly below an item ends the list; it is not added to the item.
            if (!isBlank(m_lines[m_at]))
                break;
            // Blank lines are passed only when another item of the same kind follows them.
            // Otherwise `m_at` stays on the first blank line, which next() then skips.
            qsizetype next = m_at;
            while (next < m_lines.size() && isBlank(m_lines[next]))
                ++next;
            if (next == m_lines.size() || !isItem(m_lines[next]))
                break;
            m_at = next;
        }
        return items;
    }

    // Must cover the tests next() makes before it falls back to a paragraph; a kind left out here
    // would be swallowed by the text directly above it.
    bool endsParagraph(qsizetype at) const {
        const QStringView line = m_lines[at];
        return isBlank(line) || opensFence(line) || headingLevel(line) > 0 || isBullet(line) ||
               isOrdered(line) || startsTable(at);
    }

    ReadingMarkdownBlock paragraph() {
        // The first line is taken without asking endsParagraph, which may hold for it: a table
        // with empty headers gets here, and would otherwise never be consumed.
        QStringList lines{m_lines[m_at++].toString()};
        while (m_at < m_lines.size() && !endsParagraph(m_at))
            lines << m_lines[m_at++].toString();
        return ReadingMarkdownBlock::paragraph(lines.join(u'\n'));
    }

    // Held by reference: the list and the text its views point into must outlive the parser.
    const QList<QStringView>& m_lines;
    qsizetype m_at = 0;
};

bool isLinkStop(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'<':
    case u'>':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'"':
    case u'\'':
    case u'`':
        return true;
    default:
        return false;
    }
}

bool isTrailingPunctuation(QChar c) {
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?';
}

// The end of an address or path starting at `from`: the first stop character (searched from
// `searchFrom`), less trailing punctuation.
qsizetype linkEnd(QStringView text, qsizetype from, qsizetype searchFrom) {
    qsizetype end = searchFrom;
    while (end < text.size() && !isLinkStop(text[end]))
        ++end;
    while (end > from && isTrailingPunctuation(text[end - 1]))
        --end;
    return end;
}

// The start of the text counts as following whitespace. This is what keeps the slash in "and/or"
// from being tried as a path.
bool followsWhitespace(QStringView text, qsizetype at) {
    return at == 0 || QChar::isSpace(scalarBefore(text, at));
}

// Matches lower-case schemes only; the test for "h" spares most characters the comparisons.
std::optional<QStringView> schemeAt(QStringView text, qsizetype at) {
    if (text[at] != u'h')
        return std::nullopt;
    for (const QStringView scheme : schemes) {
        if (text.sliced(at).startsWith(scheme))
            return scheme;
    }
    return std::nullopt;
}

bool isLinkableBareHost(QStringView candidate) {
    // The "@" test keeps mail addresses from being linked as hosts.
    if (!candidate.contains(u'.') || candidate.contains(u'@'))
        return false;
    const qsizetype slash = candidate.indexOf(u'/');
    const QStringView host = slash < 0 ? candidate : candidate.first(slash);
    if (host.isEmpty())
        return false;
    const QString lower = host.toString().toLower();
    if (lower.startsWith(u"www.") && ScreenText::characterCount(lower) > 4)
        return true;
    const QStringList parts = lower.split(u'.');
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
    }
    // The dot found at the top may lie in the path: "com/x.y" has the host "com", which is in the
    // list but has one part and is refused.
    return parts.size() >= 2 && linkableTLDs().contains(parts.last());
}

// Stops at 0, so that a stray "]" does not cancel out the next "[".
void lowerDepth(int& depth) {
    depth = qMax(0, depth - 1);
}

// Appends "[text](target)", the target being `targetPrefix` and `target`.
void appendLink(QString& out, QStringView text, QStringView targetPrefix, QStringView target) {
    out += u'[';
    out += text;
    out += u"](";
    out += targetPrefix;
    out += target;
    out += u')';
}

} // namespace
} // namespace markdownText

using namespace markdownText;

// A bare host is linked by its last part only if that part is in this set, which leaves "main.cpp"
// as plain text. Entries must be lower case, as isLinkableBareHost lowers the host before it
// looks.
const QSet<QString>& linkableTLDs() {
    static const QSet<QString> domains{u"com"_qs, u"org"_qs, u"net"_qs, u"io"_qs,    u"ai"_qs,
                                       u"dev"_qs, u"co"_qs,  u"app"_qs, u"cloud"_qs, u"gov"_qs,
                                       u"edu"_qs, u"us"_qs,  u"uk"_qs,  u"ca"_qs,    u"info"_qs,
                                       u"me"_qs,  u"tv"_qs,  u"xyz"_qs, u"tech"_qs,  u"online"_qs};
    return domains;
}

QList<ReadingMarkdownBlock> parseBlocks(const QString& text) {
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    // `lines` must be a named list here, since the parser keeps a reference to it. The block texts
    // are copied out of the views, and empty text gives no blocks.
    return BlockParser(lines).run();
}

// Splits an item as stripOrdered leaves it: "3) tea" gives "3)" and "tea". Without a marker the
// number is empty and the item comes back whole.
NumberedParts numberedDisplayParts(const QString& item) {
    const QStringView rest = withoutLeadingSpaces(item);
    const qsizetype marker = numberedMarkerLength(rest, false);
    if (marker == 0)
        return {{}, item};
    return {rest.first(marker).toString(), ScreenText::trimmed(rest.sliced(marker)).toString()};
}

QString linkifyBareURLs(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    int depth = 0;
    // Text from `copied` on is copied in one piece when a link is written.
    qsizetype copied = 0;
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (c == u']' && at + 1 < text.size() && text[at + 1] == u'(') {
            lowerDepth(depth);
            ++at;
            continue;
        }
        if (const std::optional<QStringView> scheme = schemeAt(text, at)) {
            const bool alreadyTarget = at > 0 && (text[at - 1] == u'(' || text[at - 1] == u'<');
            if (alreadyTarget || depth > 0) {
                ++at;
                continue;
            }
            const qsizetype end = linkEnd(text, at, at + scheme->size());
            const QStringView address = QStringView(text).sliced(at, end - at);
            out += QStringView(text).sliced(copied, at - copied);
            appendLink(out, address, {}, address);
            // Both move together: `out` already holds everything before `copied`, so the linked
            // text must not be copied again.
            at = copied = end;
            continue;
        }
        const char32_t scalar = scalarAt(text, at);
        // Hosts are tried only at the start of a word; otherwise "b.com" would be linked inside
        // "a-b.com" whenever the whole had been refused.
        if (depth == 0 && QChar::isLetterOrNumber(scalar) && followsWhitespace(text, at)) {
            const qsizetype end = linkEnd(text, at, at);
            const QStringView candidate = QStringView(text).sliced(at, end - at);
            if (isLinkableBareHost(candidate)) {
                out += QStringView(text).sliced(copied, at - copied);
                appendLink(out, candidate, u"https://", candidate);
                at = copied = end;
                continue;
            }
        }
        if (c == u'[')
            ++depth;
        else if (c == u']')
            lowerDepth(depth);
        at += scalarLength(text, at);
    }
    out += QStringView(text).sliced(copied);
    return out;
}

// Links paths in the same manner, but also leaves code alone: each backtick flips `inCode`, and no
// path is linked while it is set.
QString linkifyAbsolutePaths(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    bool inCode = false;
    int depth = 0;
    // Text from `copied` on is copied in one piece when a link is written.
    qsizetype copied = 0;
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (c == u'`') {
            inCode = !inCode;
        } else if (c == u']' && at + 1 < text.size() && text[at + 1] == u'(') {
            lowerDepth(depth);
        } else if (c == u'/' && !inCode && depth == 0 && followsWhitespace(text, at)) {
            const qsizetype end = linkEnd(text, at, at);
            const QString candidate = text.sliced(at, end - at);
            if (isLinkableAbsolutePath(candidate)) {
                out += QStringView(text).sliced(copied, at - copied);
                // The reader sees the path as written; only the target is percent-encoded.
                appendLink(out, candidate, {}, openURLString(candidate));
                at = copied = end;
                continue;
            }
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            lowerDepth(depth);
        }
        at += scalarLength(text, at);
    }
    out += QStringView(text).sliced(copied);
    return out;
}

// A path needs either a second slash or a last component with an extension: "/a/b" and
// "/notes.txt" pass, while "/help" stays text.
bool isLinkableAbsolutePath(QStringView path) {
    if (!path.startsWith(u'/') || path.startsWith(u"//") || ScreenText::characterCount(path) < 3 ||
        !hasLetterOrNumber(path))
        return false;
    const qsizetype slashes = path.count(u'/');
    QStringView component;
    // Leaves the last non-empty part in `component`, so a slash at the end does not hide the name
    // before it.
    for (const QStringView part : path.split(u'/', Qt::SkipEmptyParts))
        component = part;
    const qsizetype dot = component.lastIndexOf(u'.');
    // A dot at index 0 marks a hidden file, not an extension, so "/.profile" does not pass here.
    if (dot > 0 && isAllLettersOrNumbers(component.sliced(dot + 1)))
        return true;
    return slashes >= 2;
}

// The characters listed stay literal, so slashes still separate components. "?" and "#" are
// encoded and cannot begin a query or fragment, and "%" becomes "%25", so pass the path unencoded.
QString openURLString(const QString& path) {
    return openLinkPrefix.toString() +
           QString::fromLatin1(QUrl::toPercentEncoding(path, "!$&'()*+,;=:@/"));
}

// Puts a backslash before underscores that have a letter or number on both sides of their run:
// "my_file" becomes "my\_file", while "_word_" keeps its emphasis. Code spans and link targets are
// left as they are.
QString escapeIntraWordUnderscores(const QString& text) {
    // Without an underscore every span and link is copied as it stands.
    if (!text.contains(u'_'))
        return text;
    // Positions in this walk are indexes into `characters`; take text through span(), not by
    // indexing `text`.
    const MarkdownCharacters characters(text);
    InlineMarkdownScanner scanner(characters);
    QString out;
    // Each underscore gains at most its backslash: the text grows once, not by copying it over.
    out.reserve(text.size() + text.count(u'_'));
    const qsizetype size = characters.size();
    // Characters from `copied` on are copied in one piece when something is rewritten.
    qsizetype copied = 0;
    // Moves `copied` only up to `at`; whoever then writes a replacement must set it behind the
    // replaced text.
    const auto copyUpTo = [&](qsizetype at) {
        out += characters.span(copied, at);
        copied = at;
    };
    for (qsizetype at = 0; at < size;) {
        const char16_t unit = characters.unitAt(at);
        if (unit == u'`') {
            // Only `at` jumps, so the whole span goes out with the next copy. A backtick that
            // opens no span is passed like any other character.
            if (const std::optional<qsizetype> end = scanner.codeSpanEnd(at)) {
                at = *end;
                continue;
            }
        } else if (unit == u'[') {
            if (const std::optional<InlineMarkdownLink> link = scanner.link(at)) {
                copyUpTo(at);
                // The link text is escaped by a call on the shorter text inside the brackets; the
                // target is not, since a backslash would change the address.
                appendLink(out,
                           escapeIntraWordUnderscores(
                               characters.span(link->textStart, link->textEnd).toString()),
                           {}, characters.span(link->targetStart, link->targetEnd));
                at = copied = link->end;
                continue;
            }
        } else if (unit == u'_') {
            qsizetype end = at;
            while (characters.is(end, u'_'))
                ++end;
            // The run is judged as a whole, so "a__b" becomes "a\_\_b". At the edges of the text
            // the indexes are -1 and `size`, which isLetterOrNumber must accept.
            if (characters.isLetterOrNumber(at - 1) && characters.isLetterOrNumber(end)) {
                copyUpTo(at);
                for (qsizetype i = at; i < end; ++i)
                    out += u"\\_";
                copied = end;
            }
            at = end;
            continue;
        }
        ++at;
    }
    // Writes what follows the last rewrite, or the entire text if there was none.
    copyUpTo(size);
    return out;
}

// Builds a scanner for a single question; a walk over a whole text keeps one scanner instead, as
// escapeIntraWordUnderscores does.
std::optional<qsizetype> inlineCodeSpanEnd(const MarkdownCharacters& characters, qsizetype from) {
    return InlineMarkdownScanner(characters).codeSpanEnd(from);
}

std::optional<InlineMarkdownLink> inlineMarkdownLink(const MarkdownCharacters& characters,
                                                     qsizetype from) {
    return InlineMarkdownScanner(characters).link(from);
}

} // namespace pelicarte::ReadingMarkdown
