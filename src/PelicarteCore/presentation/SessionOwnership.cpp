/*
 * Folds the text of the ownership file into maps of owners and labels. forEachRecord cuts it into
 * lines, and decodeLine tries the quick PlainRecordReader before the full JSON decoder. addOwner
 * and addLabel then apply the records in file order, which matters because a later record can
 * release a session or replace its label. The three parse functions differ only in which maps they
 * fill, and projectCrossAccountOwners works on a finished owner map.
 */
#include "PelicarteCore/presentation/SessionOwnership.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QVarLengthArray>

namespace pelicarte::SessionOwnership {

namespace {

// The file is read whole at every re-list, so the usual line form is read without building a
// JSON document: one flat object whose values are texts without escapes, or null. Anything else
// (escapes, numbers, nesting, repeated keys, malformed text) is left to the full decoder.
class PlainRecordReader {
public:
    // The reader keeps only a view, so the line's text must outlive it. It is meant for a single
    // read(), as the position is not reset.
    explicit PlainRecordReader(QStringView line) : m_line(line) {}

    // An empty result means "not the plain form", not "invalid": decodeLine then gives the same
    // line to the full decoder.
    std::optional<Record> read() {
        std::optional<QStringView> session, owner, at, by, label;
        skipWhiteSpace();
        if (!take(u"{"))
            return std::nullopt;
        skipWhiteSpace();
        bool first = true;
        // The closing brace is tested before the comma, so a trailing comma leads on to text(),
        // which finds no quote and gives up.
        while (!take(u"}")) {
            if (!first && !(take(u",") && skipWhiteSpace()))
                return std::nullopt;
            first = false;
            const std::optional<QStringView> key = text();
            if (!key || !(skipWhiteSpace() && take(u":") && skipWhiteSpace()))
                return std::nullopt;
            // Null leaves the value empty. For an optional key that is simply an absent field; for
            // session or owner it fails the final check and goes to the decoder.
            std::optional<QStringView> value;
            if (!take(u"null")) {
                value = text();
                if (!value)
                    return std::nullopt;
            }
            skipWhiteSpace();
            // An unlisted key gets no slot: its value has been read past and is dropped.
            std::optional<QStringView>* slot = *key == u"session" ? &session
                                               : *key == u"owner" ? &owner
                                               : *key == u"at"    ? &at
                                               : *key == u"by"    ? &by
                                               : *key == u"label" ? &label
                                                                  : nullptr;
            if (slot) {
                // Seen keys are listed separately because a slot that was given null looks the
                // same as one never filled.
                if (m_seen.contains(*key))
                    return std::nullopt;
                m_seen.append(*key);
                *slot = value;
            }
        }
        skipWhiteSpace();
        // The whole line must be used up. An owner of "" is present though empty, so release
        // records also take this quick path.
        if (m_position != m_line.size() || !session || !owner)
            return std::nullopt;
        return Record{session->toString(), owner->toString(), textOf(at), textOf(by),
                      textOf(label)};
    }

private:
    static std::optional<QString> textOf(const std::optional<QStringView>& view) {
        return view ? std::optional(view->toString()) : std::nullopt;
    }

    // Always true, so that it chains in conditions.
    bool skipWhiteSpace() {
        while (m_position < m_line.size() && isJsonWhiteSpace(m_line[m_position]))
            ++m_position;
        return true;
    }

    static bool isJsonWhiteSpace(QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
    }

    // Moves on only when the token matches, so a failed attempt leaves the position for the next
    // one. The position never passes the end of the line, which sliced() requires.
    bool take(QStringView token) {
        if (!m_line.sliced(m_position).startsWith(token))
            return false;
        m_position += token.size();
        return true;
    }

    // A quoted text without escapes, control characters or surrogates (those need the decoder's
    // checks).
    std::optional<QStringView> text() {
        if (!take(u"\""))
            return std::nullopt;
        const qsizetype start = m_position;
        while (m_position < m_line.size()) {
            const QChar c = m_line[m_position];
            // The length leaves out the closing quote while the position moves past it. For "ab"
            // at position 0, start is 1 and the quote is at 3, giving length 2 and new position 4.
            if (c == u'"')
                return m_line.sliced(start, m_position++ - start);
            if (c == u'\\' || c.unicode() < 0x20 || c.isSurrogate())
                return std::nullopt;
            ++m_position;
        }
        return std::nullopt;
    }

    QStringView m_line;
    qsizetype m_position = 0;
    // Only the five known keys are added, each at most once, so the list stays within its inline
    // room.
    QVarLengthArray<QStringView, 5> m_seen;
};

std::optional<Record> decodeLine(QStringView line) {
    if (std::optional<Record> plain = PlainRecordReader(line).read())
        return plain;
    try {
        return Record::fromJson(json::object(json::parse(line.toUtf8()), u"ownership record"));
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

// Calls `use` with each readable record in file order, session and owner trimmed.
template <typename Use> void forEachRecord(const QString& text, Use use) {
    for (const QStringView piece : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return that CRLF line ends leave after the split.
        const QStringView line = piece.trimmed();
        if (line.isEmpty())
            continue;
        std::optional<Record> record = decodeLine(line);
        if (!record)
            continue;
        // Trimmed before use, so that both maps file the same session under the same key.
        record->session = record->session.trimmed();
        if (record->session.isEmpty())
            continue;
        record->owner = record->owner.trimmed();
        use(*record);
    }
}

// A release removes the entry instead of leaving an empty set. Owners x, y, blank, z in turn for
// one session leave only {z}.
void addOwner(OwnerMap& owners, const Record& record) {
    if (record.owner.isEmpty())
        owners.remove(record.session);
    else
        owners[record.session].insert(record.owner);
}

void addLabel(LabelMap& labels, const Record& record) {
    // The release is checked before the label, so a label on a releasing record is not kept.
    if (record.owner.isEmpty()) {
        labels.remove(record.session);
        return;
    }
    const QString label = record.label.value_or(QString()).trimmed();
    // A record without a label leaves the earlier one standing, so adding a further owner does not
    // erase it.
    if (!label.isEmpty())
        labels.insert(record.session, label);
}

} // namespace

QJsonObject Record::toJson() const {
    QJsonObject object{{"session", session}, {"owner", owner}};
    json::insertOptional(object, "at", at);
    json::insertOptional(object, "by", by);
    json::insertOptional(object, "label", label);
    return object;
}

Record Record::fromJson(const QJsonObject& object) {
    return {json::string(object, u"session"), json::string(object, u"owner"),
            json::optionalString(object, u"at"), json::optionalString(object, u"by"),
            json::optionalString(object, u"label")};
}

OwnerMap parse(const QString& text) {
    OwnerMap owners;
    forEachRecord(text, [&owners](const Record& record) { addOwner(owners, record); });
    return owners;
}

LabelMap parseLabels(const QString& text) {
    LabelMap labels;
    forEachRecord(text, [&labels](const Record& record) { addLabel(labels, record); });
    return labels;
}

Maps parseBoth(const QString& text) {
    Maps maps;
    forEachRecord(text, [&maps](const Record& record) {
        addOwner(maps.owners, record);
        addLabel(maps.labels, record);
    });
    return maps;
}

OwnerMap projectCrossAccountOwners(const OwnerMap& owners,
                                   const QList<TmuxListParser::CrossAccountPairing>& pairings) {
    OwnerMap projected = owners;
    for (const TmuxListParser::CrossAccountPairing& pairing : pairings) {
        const QSet<QString> inner = owners.value(pairing.innerSession);
        // Without this check, operator[] would create an empty entry for the outer session.
        // Otherwise the owners are added to its own: outer {y} and inner {x} give outer {x, y}.
        if (!inner.isEmpty())
            projected[pairing.outerSession].unite(inner);
    }
    return projected;
}

} // namespace pelicarte::SessionOwnership
