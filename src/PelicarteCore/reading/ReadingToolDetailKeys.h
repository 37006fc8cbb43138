#pragma once

#include <QStringList>

// Tool input keys that give a tool call its detail, in order of preference.
namespace pelicarte {
inline const QStringList readingToolDetailKeys = {
    QStringLiteral("file_path"), QStringLiteral("command"), QStringLiteral("pattern"),
    QStringLiteral("path"),      QStringLiteral("query"),   QStringLiteral("url"),
};
} // namespace pelicarte
