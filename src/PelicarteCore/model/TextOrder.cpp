#include "PelicarteCore/model/TextOrder.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace pelicarte::TextOrder {

namespace {

// Below U+0300 no character combines or decomposes, so the text is already in NFC.
bool alreadyComposed(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
}

int scalarCompare(const QString& a, const QString& b) {
    if (alreadyComposed(a) && alreadyComposed(b))
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    // UTF-16 code units misorder supplementary characters against U+E000..U+FFFF: compare the
    // decoded scalar values instead.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    const auto [l, r] = std::mismatch(left.cbegin(), left.cend(), right.cbegin(), right.cend());
    if (l != left.cend() && r != right.cend())
        return *l < *r ? -1 : 1;
    return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

} // namespace

int compare(const QString& a, const QString& b) {
    if (alreadyComposed(a) && alreadyComposed(b))
        return scalarCompare(a, b);
    return scalarCompare(a.normalized(QString::NormalizationForm_C),
                         b.normalized(QString::NormalizationForm_C));
}

int compare(const QUuid& a, const QUuid& b) {
    // Hex digits sort like their values, so the text order is the order of the fields.
    if (a.data1 != b.data1)
        return a.data1 < b.data1 ? -1 : 1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2 ? -1 : 1;
    if (a.data3 != b.data3)
        return a.data3 < b.data3 ? -1 : 1;
    return std::memcmp(a.data4, b.data4, sizeof a.data4);
}

} // namespace pelicarte::TextOrder
