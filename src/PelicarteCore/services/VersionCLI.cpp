#include "PelicarteCore/services/VersionCLI.h"

#include <QLocale>

namespace pelicarte::VersionCLI {

const QStringList& flags() {
    static const QStringList values{QStringLiteral("--version"), QStringLiteral("-v")};
    return values;
}

bool wantsVersion(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (flags().contains(arguments[i]))
            return true;
    }
    return false;
}

const DateFormatter& defaultDateFormatter() {
    static const DateFormatter formatter = [](const QDateTime& time) {
        return QLocale::c().toString(time.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    return formatter;
}

QString report(const QString& shortVersion, const QString& build, const QString& executablePath,
               const std::optional<QDateTime>& builtAt, const DateFormatter& dateFormatter) {
    QStringList lines{
        QStringLiteral("Pelicarte ") + shortVersion + QStringLiteral(" (build ") + build +
            QLatin1Char(')'),
        QStringLiteral("path:  ") + executablePath,
    };
    if (builtAt)
        lines << QStringLiteral("built: ") + dateFormatter(*builtAt);
    return lines.join(QLatin1Char('\n'));
}

} // namespace pelicarte::VersionCLI
