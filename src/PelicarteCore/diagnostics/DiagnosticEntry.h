#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace pelicarte {

// One record of the diagnostic log.
struct DiagnosticEntry {
    enum class Level { info, warning, error };

    QUuid id;
    QDateTime timestamp;
    Level level = Level::info;
    QString category;
    QString message;

    bool operator==(const DiagnosticEntry&) const = default;

    static QString levelName(Level level); // "info", "warning", "error"
};

} // namespace pelicarte
