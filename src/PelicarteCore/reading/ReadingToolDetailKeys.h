#pragma once

#include <QStringList>

// The argument keys that give a tool call its detail, in the order they are tried.
namespace pelicarte {
inline const QStringList readingToolDetailKeys{"file_path", "command", "pattern",
                                               "path",      "query",   "url"};
} // namespace pelicarte
