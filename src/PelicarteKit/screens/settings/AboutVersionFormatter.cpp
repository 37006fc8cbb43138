/*
 * Joins two optional strings into one line, trimming both first so that absent, empty and
 * whitespace-only values take the same path.
 */
#include "PelicarteKit/screens/settings/AboutVersionFormatter.h"

namespace pelicarte::AboutVersionFormatter {

QString displayVersion(const std::optional<QString>& shortVersion,
                       const std::optional<QString>& build) {
    QString version = shortVersion.value_or(QString()).trimmed();
    if (version.isEmpty())
        version = QStringLiteral("v0.1");
    // A short version "1.2" with a build of two spaces gives "Version 1.2", without empty
    // brackets.
    const QString buildText = build.value_or(QString()).trimmed();
    if (buildText.isEmpty())
        return QStringLiteral("Version ") + version;
    return QStringLiteral("Version ") + version + QStringLiteral(" (build ") + buildText +
           QStringLiteral(")");
}

} // namespace pelicarte::AboutVersionFormatter
