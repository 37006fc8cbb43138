#pragma once

#include <QSet>
#include <QString>

// The hidden lines of the performance trend chart, stored as one text: the series identifiers
// sorted, one per line, without a trailing line feed; the empty text shows every series.
namespace pelicarte::TrendSeriesVisibility {

QSet<QString> parse(const QString& stored);
QString serialize(const QSet<QString>& hidden);
// Always returns the canonical form, whatever form the stored text had.
QString toggling(const QString& id, const QString& stored);

} // namespace pelicarte::TrendSeriesVisibility
