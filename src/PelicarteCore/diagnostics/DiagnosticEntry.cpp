/*
 * Gives each level its lowercase name, which the log uppercases for its lines; any other value
 * yields an empty string.
 */
#include "PelicarteCore/diagnostics/DiagnosticEntry.h"

namespace pelicarte {

QString DiagnosticEntry::levelName(Level level) {
    switch (level) {
    case Level::info:
        return QStringLiteral("info");
    case Level::warning:
        return QStringLiteral("warning");
    case Level::error:
        return QStringLiteral("error");
    }
    return {};
}

} // namespace pelicarte
