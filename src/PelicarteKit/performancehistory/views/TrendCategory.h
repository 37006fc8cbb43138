#pragma once

#include "PelicarteCore/model/PerformanceSnapshot.h"

#include <QColor>
#include <QList>
#include <QString>

namespace pelicarte {

// One line of the trend chart: its label, its colour and the snapshot count it reads.
struct TrendCategory {
    QString label;
    QColor color;
    qint64 PerformanceSnapshot::*path;

    // The six lines in their fixed order; "Total" takes the accent colour.
    static QList<TrendCategory> all(const QColor& accent);
};

} // namespace pelicarte
