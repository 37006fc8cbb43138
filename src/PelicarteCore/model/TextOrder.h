#pragma once

#include <QString>

namespace pelicarte::TextOrder {

// The order of every sorted model list: canonical composition (NFC) first, then Unicode scalar
// values, case-sensitive. Negative, zero or positive like a three-way comparison.
int compare(const QString& a, const QString& b);

inline bool less(const QString& a, const QString& b) {
    return compare(a, b) < 0;
}

} // namespace pelicarte::TextOrder
