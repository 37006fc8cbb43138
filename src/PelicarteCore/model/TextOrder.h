#pragma once

#include <QString>
#include <QUuid>

namespace pelicarte::TextOrder {

// The order of every sorted model list: canonical composition (NFC) first, then Unicode scalar
// values, case-sensitive. Negative, zero or positive like a three-way comparison.
int compare(const QString& a, const QString& b);

inline bool less(const QString& a, const QString& b) {
    return compare(a, b) < 0;
}

// The order of the ids' upper-case hyphenated texts, without writing them out.
int compare(const QUuid& a, const QUuid& b);

} // namespace pelicarte::TextOrder
