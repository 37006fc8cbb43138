#include "PelicarteCore/services/SemanticVersion.h"

#include <algorithm>

namespace pelicarte::SemanticVersion {

namespace {

QString trimmedBlanks(const QString& piece) {
    qsizetype start = 0;
    qsizetype end = piece.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(piece[start]))
        ++start;
    while (end > start && blank(piece[end - 1]))
        --end;
    return piece.mid(start, end - start);
}

} // namespace

QList<qint64> components(const QString& version) {
    QList<qint64> result;
    for (const QString& piece : version.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = trimmedBlanks(piece).toLongLong(&ok);
        result.append(ok ? number : 0);
    }
    return result;
}

bool isNewer(const QString& version, const QString& than) {
    const QList<qint64> a = components(version);
    const QList<qint64> b = components(than);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 left = a.value(i, 0);
        const qint64 right = b.value(i, 0);
        if (left != right)
            return left > right;
    }
    return false;
}

} // namespace pelicarte::SemanticVersion
