#pragma once

#include <QList>
#include <QString>

// Dotted version numbers compared number by number.
namespace pelicarte::SemanticVersion {

// "1.2.beta" gives 1, 2, 0: a piece that is no number counts as 0; empty pieces are dropped.
QList<qint64> components(const QString& version);
// A missing position counts as 0, so 1.2 and 1.2.0 are equal.
bool isNewer(const QString& version, const QString& than);

} // namespace pelicarte::SemanticVersion
