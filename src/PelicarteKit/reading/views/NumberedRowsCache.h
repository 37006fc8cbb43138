#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"

#include <QList>
#include <QString>

namespace pelicarte {

// One message of the conversation list with how many earlier messages share its expansion key,
// so that the remembered expanded state of two equal messages stays apart.
struct NumberedRow {
    ReadingMessage message;
    qsizetype occurrence = 0;

    bool operator==(const NumberedRow&) const = default;
};

// Keeps the occurrence numbering of an overlay's conversation while a cheap fingerprint of the
// list is unchanged. The rows always carry the messages of the list asked about: only the numbers
// are reused, so a message edited in place never shows its older self.
class NumberedRowsCache {
public:
    QList<NumberedRow> rows(const QList<ReadingMessage>& messages);

    // Count, last id, text bytes, reasoning bytes and last time; then tool calls and images
    // when there are any, since either changes a message's expansion key.
    static QString numberedRowsCacheKey(const QList<ReadingMessage>& messages);
    static QList<NumberedRow> numberedByExpansionKey(const QList<ReadingMessage>& messages);
    // 64-bit FNV-1a of the UTF-8 bytes in lowercase hex, stable across runs and builds.
    static QString stableKeyHash(const QString& text);
    // The key the overlay's expanded sets store for a row.
    static QString rowKey(const NumberedRow& row);

private:
    QString m_key;
    QList<qsizetype> m_occurrences;
};

} // namespace pelicarte
