#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The text rules behind a pane's find bar: plain, case-insensitive matching in which canonically
// equivalent forms compare equal.
namespace pelicarte::InPaneFind {

// A match in UTF-16 code units of the searched text.
struct Range {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Range&) const = default;
};

QList<Range> matchRanges(const QString& text, const QString& query);
qsizetype matchCount(const QString& text, const QString& query);

// Which match is current. `total` is never negative; `index` is set exactly when total > 0.
struct MatchCursor {
    explicit MatchCursor(qsizetype total);
    MatchCursor(qsizetype total, std::optional<qsizetype> index);

    qsizetype total() const { return m_total; }
    std::optional<qsizetype> index() const { return m_index; }

    void next();
    void previous();
    // "3 of 12", "No matches", or empty while there is no query.
    QString ordinalLabel(bool hasQuery) const;

    bool operator==(const MatchCursor&) const = default;

private:
    qsizetype m_total = 0;
    std::optional<qsizetype> m_index;
};

template <typename Key> struct SessionText {
    Key key;
    QString capturedText;
};

bool containsQuery(const QString& text, const QString& query);

// The keys of the entries whose captured text contains the query, in the entries' order.
template <typename Key>
QList<Key> sessionsContaining(const QString& query, const QList<SessionText<Key>>& entries) {
    QList<Key> keys;
    for (const SessionText<Key>& entry : entries) {
        if (containsQuery(entry.capturedText, query))
            keys.append(entry.key);
    }
    return keys;
}

} // namespace pelicarte::InPaneFind
