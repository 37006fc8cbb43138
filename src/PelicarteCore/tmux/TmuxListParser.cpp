/*
 * Turns the text printed by tmux scripts into lists of typed entries, dropping each line that does
 * not fit. A list parser hands collect a splitter (unitLine or fieldLine), a minimum field count,
 * a reader and a key function. The readers index fields directly, so that minimum is what keeps
 * their accesses in range. parse goes over its output twice, because sessions are judged against
 * client counts gathered first. parseTogetherThen works on the whole text instead, cutting it at
 * markers.
 */
#include "PelicarteCore/tmux/TmuxListParser.h"

#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxSocket.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace pelicarte {

namespace {

QString trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [&](qsizetype i) { return text[i] == u' ' || text[i] == u'\t'; };
    while (begin < end && isBlank(begin)) {
        ++begin;
    }
    // For text made of blanks alone, begin has already reached end, so this loop does not run and
    // the result is empty.
    while (end > begin && isBlank(end - 1)) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

// One non-blank line split at every "|": the fields trimmed of blanks and tabs, and as written
// (for joining a text that may itself hold "|").
struct Line {
    QStringList fields;
    QStringList raw;
};

// Calls visit with each non-empty line of output, without its line feed, as it is split.
template <typename Visit> void forEachLine(QStringView output, Visit visit) {
    qsizetype from = 0;
    while (from < output.size()) {
        qsizetype end = output.indexOf(u'\n', from);
        // The last line may lack its line feed; it then runs to the end of the output, and from
        // moves one past the size, which ends the loop.
        if (end < 0)
            end = output.size();
        if (end > from)
            visit(output.sliced(from, end - from));
        from = end + 1;
    }
}

// Empty fields keep their place, so the readers can rely on fixed indexes: "a | b||" gives the
// fields "a", "b", "", "" and the raw pieces "a ", " b", "", "". A line of blanks alone gives
// none.
std::optional<Line> fieldLine(QStringView line) {
    const QString trimmed = trimBlanks(line);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList raw = trimmed.split(u'|');
    QStringList fields;
    fields.reserve(raw.size());
    for (const QString& field : raw)
        fields.append(trimBlanks(field));
    return Line{fields, raw};
}

// Accepts ASCII digits only: a sign, a blank or a digit of another script makes the field invalid,
// as does an empty field.
bool isNonNegativeInteger(const QString& field) {
    if (field.isEmpty()) {
        return false;
    }
    return std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Seconds since 1970 as a decimal number; only positive, finite values within QDateTime's reach.
std::optional<QDateTime> timeField(const QString& field) {
    bool ok = false;
    const double seconds = field.toDouble(&ok);
    // The limit also keeps the conversion below in range: 1e12 seconds are 1e15 milliseconds, well
    // within 64 bits. A field of "1700000000.5" becomes 1700000000500 milliseconds, and "0" gives
    // none.
    constexpr double latestSeconds = 1e12;
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > latestSeconds) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC);
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Puts a text back together that was split at its own bars, from first up to but not including
// end, or to the last piece when end is negative. Given the raw pieces, it keeps blanks around
// inner bars: "a " and " b" become "a | b". Only the outer blanks go.
QString joinedFrom(const QStringList& fields, qsizetype first, qsizetype end = -1) {
    const qsizetype stop = end < 0 ? fields.size() : end;
    return trimBlanks(fields.mid(first, stop - first).join(u'|'));
}

// The null character keeps the two parts apart, so socket "a" with name "bc" differs from socket
// "ab" with name "c". An absent socket and an empty one give the same key.
QString key(const std::optional<QString>& socket, const QString& name) {
    return socket.value_or(QString()) + QChar(0) + name;
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Checks the shape only: 36 characters, hex digits of either case, and dashes after 8, 12, 16 and
// 20 digits.
bool isCanonicalUuid(const QString& text) {
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

constexpr QChar unitSeparator = QChar(0x1f);

// Standard alphabet with padding, nothing else (line breaks included); none when undecodable.
std::optional<QString> strictBase64(const QString& field) {
    // Qt's decoder accepts text with its padding left off, so the length is checked here: "TQ=="
    // gives "M", while "TQ" is refused.
    if (field.size() % 4 != 0) {
        return std::nullopt;
    }
    const QByteArray bytes = field.toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return QString::fromUtf8(*decoded);
}

// A sweep field: "~" and its text with each backslash, unit separator and line feed written as
// "\\", "\u" and "\n"; none when anything else follows a backslash or one ends the field.
std::optional<QString> unescaped(QStringView field) {
    QString text;
    text.reserve(field.size());
    // Starts behind the leading "~". A field of "~" alone therefore gives an empty text, which
    // differs from none.
    qsizetype from = 1;
    for (qsizetype at = field.indexOf(u'\\', from); at >= 0; at = field.indexOf(u'\\', from)) {
        text.append(field.sliced(from, at - from));
        // A backslash that ends the field yields a null character here, which matches no code
        // below, so the field is refused without reading past its end.
        const QChar code = at + 1 < field.size() ? field[at + 1] : QChar();
        if (code == u'\\')
            text.append(u'\\');
        else if (code == u'n')
            text.append(u'\n');
        else if (code == u'u')
            text.append(unitSeparator);
        else
            return std::nullopt;
        // Skips both characters of the pair, so the second half of an escaped backslash cannot
        // start another escape: two backslashes and an "n" give one backslash and an "n", not a
        // line feed.
        from = at + 2;
    }
    text.append(field.sliced(from));
    return text;
}

// The sweep writes its fields escaped, the one-session sample in Base64.
std::optional<QString> fieldText(const QString& field) {
    return field.startsWith(u'~') ? unescaped(field) : strictBase64(field);
}

// An empty field, one that cannot be decoded and one holding only whitespace all give none. Unlike
// trimBlanks, this also strips line feeds at both ends.
std::optional<QString> decodedTrimmed(const QString& field) {
    const auto text = field.isEmpty() ? std::nullopt : fieldText(field);
    return text ? nonEmpty(text->trimmed()) : std::nullopt;
}

// Has three outcomes: "1" is true, "0" is false, and anything else, or an index past the last
// field, is unknown. Callers can therefore ask for trailing fields that a shorter line does not
// have.
std::optional<bool> flag(const QStringList& fields, qsizetype index) {
    if (index >= fields.size()) {
        return std::nullopt;
    }
    if (fields[index] == u"1") {
        return true;
    }
    if (fields[index] == u"0") {
        return false;
    }
    return std::nullopt;
}

// The names are lower case and compared exactly, so a field must be lowered before it is looked
// up.
const QSet<QString>& agentNames() {
    static const QSet<QString> names = {"codex", "gemini", "qwen", "antigravity"};
    return names;
}

// The listing and sweep split their fields by the unit separator, which never appears raw in a
// session name or pane title, so each field is taken exactly as printed (blanks included).
std::optional<Line> unitLine(QStringView line) {
    // A line without a separator is not part of the format and is dropped before its fields are
    // counted.
    if (!line.contains(unitSeparator))
        return std::nullopt;
    QStringList fields;
    for (const QStringView field : line.split(unitSeparator))
        fields.append(field.toString());
    return Line{fields, fields};
}

constexpr qsizetype sessionFieldCount = 8;

// tmux prints a session id as "$" and a number.
bool isSessionId(const QString& field) {
    return field.size() > 1 && field[0] == u'$' && isNonNegativeInteger(field.mid(1));
}

// A listAllSessions line carries the socket before the eight fields of a bare listSessions line.
// A line whose id or counts are not as tmux prints them is no session: a server answering with
// anything else must not invent sessions.
// How many clients of each session (by key) the application attached itself.
QHash<QString, qulonglong> ownClientCounts(QStringView output) {
    // Counts the lines made of the marker, a socket, a session name and this application's attach
    // token; a line with another token is not counted. The keys must be built as in
    // sessionFromFields, or the lookup there finds nothing.
    QHash<QString, qulonglong> counts;
    forEachLine(output, [&](QStringView text) {
        const std::optional<Line> line = unitLine(text);
        if (line && line->fields.size() == 4 &&
            line->fields[0] == QLatin1String(TmuxCommands::ownClientMarker) &&
            line->fields[3] == TmuxCommands::attachToken())
            ++counts[key(TmuxSocket::fromField(line->fields[1]), line->fields[2])];
    });
    return counts;
}

std::optional<TmuxSession> sessionFromFields(const Line& line,
                                             const QHash<QString, qulonglong>& ownClients) {
    const QStringList& fields = line.fields;
    // The offset of the session id: 0 for a bare line of eight fields, 1 when a socket comes first
    // and there are nine. All later indexes are relative to it, and any other field count is
    // refused.
    const qsizetype o = fields.size() - sessionFieldCount;
    if (o < 0 || o > 1 || !isSessionId(fields[o]) || !isNonNegativeInteger(fields[o + 2]) ||
        !isNonNegativeInteger(fields[o + 3]))
        return std::nullopt;
    TmuxSession session;
    session.socketName = o == 1 ? TmuxSocket::fromField(fields[0]) : std::nullopt;
    session.tmuxId = fields[o];
    session.name = fields[o + 1];
    if (session.name.isEmpty())
        return std::nullopt;
    session.windowCount = fields[o + 2].toLongLong();
    // tmux prints the number of attached clients: any client but the application's own means
    // someone else is attached.
    session.isAttached =
        fields[o + 3].toULongLong() > ownClients.value(key(session.socketName, session.name));
    // A time that cannot be read leaves its member empty but does not cost the session its place
    // in the list.
    session.createdAt = timeField(fields[o + 4]);
    session.lastActivityAt = timeField(fields[o + 5]);
    session.currentCommand = nonEmpty(trimBlanks(fields[o + 6]));
    const QString title = trimBlanks(fields[o + 7]);
    // A title that only repeats the session name is left unset.
    if (!title.isEmpty() && title != session.name)
        session.title = title;
    return session;
}

// Needs at least three fields. Three are socket, session and tail; from four on, a pane title
// stands before the tail, and the bottom, command, process tree and two flags may follow in that
// order.
std::optional<PaneTail> paneTailFromFields(const Line& line) {
    const QStringList& fields = line.fields;
    const qsizetype n = fields.size();
    PaneTail pane;
    pane.socketName = TmuxSocket::fromField(fields[0]);
    pane.sessionName = fields[1];
    if (pane.sessionName.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype tailIndex = n == 3 ? 2 : 3;
    // The tail is required: when it is empty or cannot be decoded, the whole pane is dropped. The
    // optional fields further down are merely left unset in that case.
    const auto tail = fields[tailIndex].isEmpty() ? std::nullopt : fieldText(fields[tailIndex]);
    if (!tail || tail->isEmpty()) {
        return std::nullopt;
    }
    pane.tail = *tail;
    if (n >= 4) {
        pane.paneTitle = decodedTrimmed(fields[2]);
        if (pane.paneTitle == pane.sessionName) {
            pane.paneTitle.reset();
        }
    }
    if (n >= 5 && !fields[4].isEmpty()) {
        const auto bottom = fieldText(fields[4]);
        // Kept as decoded, without trimming, unlike the title, command and process tree.
        pane.escapedBottom = bottom ? nonEmpty(*bottom) : std::nullopt;
    }
    if (n >= 6) {
        pane.currentCommand = decodedTrimmed(fields[5]);
    }
    if (n >= 7) {
        pane.processTree = decodedTrimmed(fields[6]);
    }
    pane.agentAlive = flag(fields, 7);
    pane.isAlternateScreen = flag(fields, 8);
    return pane;
}

// The title comes last because it may hold bars. "s|dev|fix|tests" has the title "fix|tests";
// "s|dev||fix" has an empty id and the title "fix"; "s|dev||ann|fix|tests" adds the owner "ann"
// before the title "fix|tests".
std::optional<TmuxListParser::SidecarTitle> sidecarFromFields(const Line& line) {
    const QStringList& fields = line.fields;
    const qsizetype n = fields.size();
    TmuxListParser::SidecarTitle entry;
    entry.socketName = TmuxSocket::fromField(fields[0]);
    entry.sessionName = fields[1];
    const QString& candidate = fields[2];
    qsizetype titleFrom = 2;
    std::optional<qsizetype> ownerIndex;
    // Only an empty field or a UUID with something after it is taken as the id column. Any other
    // text, or a UUID in the last of three fields, is already the title.
    if (candidate.isEmpty() || (isCanonicalUuid(candidate) && n >= 4)) {
        if (!candidate.isEmpty()) {
            entry.claudeSessionId = candidate;
        }
        if (n == 4) {
            titleFrom = 3;
        } else if (n >= 5) {
            ownerIndex = 3;
            titleFrom = 4;
        }
    }
    if (ownerIndex) {
        entry.ownerUser = nonEmpty(fields[*ownerIndex]);
    }
    entry.title = joinedFrom(line.raw, titleFrom);
    // An entry without a title is still kept when it carries an id.
    if (entry.sessionName.isEmpty() || (entry.title.isEmpty() && !entry.claudeSessionId)) {
        return std::nullopt;
    }
    return entry;
}

// Indexes from the right, because the session name near the left may hold bars.
// "s|a|b|codex|id|/p|ann" has its owner at 6 and its agent at 3, which leaves "a|b" as the name.
std::optional<TmuxListParser::AgentSessionId> agentSessionFromFields(const Line& line) {
    const QStringList& fields = line.fields;
    const qsizetype n = fields.size();
    TmuxListParser::AgentSessionId entry;
    qsizetype ownerIndex = n - 1;
    // A resume profile is assumed only when a known agent name stands fifth from the end; the
    // owner and all before it then move one place to the left.
    if (n >= 7 && agentNames().contains(fields[n - 5].toLower())) {
        entry.resumeProfile = nonEmpty(fields[n - 1]);
        ownerIndex = n - 2;
    }
    const qsizetype agentIndex = ownerIndex - 3;
    entry.ownerUser = nonEmpty(fields[ownerIndex]);
    entry.filePath = fields[ownerIndex - 1];
    entry.sessionId = fields[ownerIndex - 2];
    entry.agent = fields[agentIndex].toLower();
    entry.sessionName = joinedFrom(line.raw, 1, agentIndex);
    entry.socketName = TmuxSocket::fromField(fields[0]);
    // These checks also catch a line whose columns were taken wrongly: the agent must be a known
    // one and the path absolute.
    if (entry.sessionName.isEmpty() || !agentNames().contains(entry.agent) ||
        !entry.filePath.startsWith(u'/')) {
        return std::nullopt;
    }
    return entry;
}

// Splits each line of output with split as it comes, and runs read over every line with at least
// minimumFields fields, keeping what it yields; with a key function, only the first entry per key
// is kept.
template <typename T, typename Split, typename Read, typename Key>
QList<T> collect(const QString& output, Split split, qsizetype minimumFields, Read read,
                 Key keyOf) {
    QList<T> result;
    QSet<QString> seen;
    forEachLine(output, [&](QStringView text) {
        const std::optional<Line> line = split(text);
        // Must come before read, which indexes up to the minimum without checking.
        if (!line || line->fields.size() < minimumFields)
            return;
        std::optional<T> entry = read(*line);
        if (!entry)
            return;
        // Only an accepted entry claims its key, so a broken line does not hide a good one after
        // it. An entry without a key is never treated as a duplicate.
        if (const std::optional<QString> k = keyOf(*entry)) {
            if (seen.contains(*k))
                return;
            seen.insert(*k);
        }
        result.append(std::move(*entry));
    });
    return result;
}

template <typename T> std::optional<QString> noKey(const T&) {
    return std::nullopt;
}

} // namespace

QList<TmuxSession> TmuxListParser::parse(const QString& output) {
    // Runs over the whole output first, so the lines about own clients may stand before or after
    // the sessions they concern.
    const QHash<QString, qulonglong> ownClients = ownClientCounts(output);
    return collect<TmuxSession>(
        output, unitLine, sessionFieldCount,
        [&](const Line& line) { return sessionFromFields(line, ownClients); }, noKey<TmuxSession>);
}

QList<std::optional<QString>> TmuxListParser::parseFailedSockets(const QString& output) {
    const auto read = [](const Line& line) -> std::optional<std::optional<QString>> {
        if (line.fields.size() != 2 ||
            line.fields[0] != QLatin1String(TmuxCommands::listingFailureMarker))
            return std::nullopt;
        // The outer optional says that the line is a failure line, the inner one which socket it
        // names. Filling the outer in place keeps an absent socket, the default one, as an entry
        // in the list.
        return std::optional<std::optional<QString>>(std::in_place,
                                                     TmuxSocket::fromField(line.fields[1]));
    };
    return collect<std::optional<QString>>(output, unitLine, 2, read,
                                           noKey<std::optional<QString>>);
}

QList<PaneTail> TmuxListParser::parsePaneTails(const QString& output) {
    return collect<PaneTail>(output, unitLine, 3, paneTailFromFields, noKey<PaneTail>);
}

std::optional<PaneTail> TmuxListParser::parsePaneTailFields(const QStringList& fields) {
    // The minimum that collect enforces for parsePaneTails has to be checked here, since this call
    // goes straight to the reader.
    return fields.size() >= 3 ? paneTailFromFields({fields, fields}) : std::nullopt;
}

QList<TmuxListParser::SidecarTitle> TmuxListParser::parseSidecarTitles(const QString& output) {
    return collect<SidecarTitle>(
        output, fieldLine, 3, sidecarFromFields, [](const SidecarTitle& entry) {
            return std::optional<QString>(key(entry.socketName, entry.sessionName));
        });
}

QList<TmuxListParser::AgentSessionId> TmuxListParser::parseAgentSessionIds(const QString& output) {
    return collect<AgentSessionId>(
        output, fieldLine, 6, agentSessionFromFields, [](const AgentSessionId& entry) {
            // The agent is part of the key, so a session can have one entry for each agent. It was
            // lowered by the reader, so "Codex" and "codex" count as the same.
            return std::optional<QString>(key(entry.socketName, entry.sessionName) + QChar(0) +
                                          entry.agent);
        });
}

QList<TmuxListParser::LastHumanTurn> TmuxListParser::parseLastHumanTurns(const QString& output) {
    const auto read = [](const Line& line) -> std::optional<LastHumanTurn> {
        const QStringList& fields = line.fields;
        // Exactly two fields are required; a line with more is dropped along with one whose time
        // is unreadable.
        const auto at = fields.size() == 2 ? timeField(fields[1]) : std::nullopt;
        if (fields[0].isEmpty() || !at) {
            return std::nullopt;
        }
        return LastHumanTurn{fields[0], *at};
    };
    // The first line for a session id wins, even if a later one carries a more recent time.
    return collect<LastHumanTurn>(output, fieldLine, 2, read, [](const LastHumanTurn& entry) {
        return std::optional<QString>(entry.sessionId);
    });
}

QList<TmuxListParser::CrossAccountPairing>
TmuxListParser::parseCrossAccountPairings(const QString& output) {
    const auto read = [](const Line& line) -> std::optional<CrossAccountPairing> {
        const QStringList& fields = line.fields;
        if (fields[1].isEmpty() || fields[2].isEmpty()) {
            return std::nullopt;
        }
        return CrossAccountPairing{TmuxSocket::fromField(fields[0]), fields[1], fields[2]};
    };
    return collect<CrossAccountPairing>(
        output, fieldLine, 3, read, [](const CrossAccountPairing& entry) {
            // With the inner session in the key, one outer session can be paired with several
            // inner ones; only a repeat of the same pairing is dropped.
            return std::optional<QString>(key(entry.outerSocket, entry.outerSession) + QChar(0) +
                                          entry.innerSession);
        });
}

QList<std::optional<QString>> TmuxListParser::parseTogether(const QString& output,
                                                            qsizetype count) {
    return parseTogetherThen(output, count).parts;
}

// Each output ends where the line feed before its marker begins; that line feed is the marker's.
TmuxListParser::TogetherThen TmuxListParser::parseTogetherThen(QString output, qsizetype count) {
    // The marker includes the line feed before it, so an output's own final line feed stays in its
    // part. With a count of 1, "a", the marker, "0", a line feed and "b" give the part "a" and the
    // rest "b".
    static const QString marker = QStringLiteral("\n\x1fpelicarte-part ");
    TogetherThen read;
    qsizetype from = 0;
    while (read.parts.size() < count) {
        const qsizetype at = output.indexOf(marker, from);
        const qsizetype statusAt = at + marker.size();
        // A marker whose status line has not been ended counts as not arrived, as a status cut
        // short could be misread.
        const qsizetype end = at < 0 ? -1 : output.indexOf(u'\n', statusAt);
        if (end < 0)
            break;
        // Any status other than exactly "0" gives none for the part, but its text is still passed
        // over, so the parts after it keep their positions.
        const bool succeeded = QStringView(output).sliced(statusAt, end - statusAt) == u"0";
        read.parts.append(succeeded ? std::optional(output.mid(from, at - from)) : std::nullopt);
        from = end + 1;
    }
    // Fills up with none for the ends that never came, so callers can index by command.
    read.parts.resize(count);
    read.rest = std::move(output.remove(0, from));
    return read;
}

} // namespace pelicarte
