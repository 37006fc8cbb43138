#include "PelicarteCore/model/BuildInfo.h"

#include "BuildStamp.h"

#include <QStringList>

namespace pelicarte::BuildInfo {

QString buildDate() {
    return QString::fromLatin1(stamp::buildDate);
}
QString commitDate() {
    return QString::fromLatin1(stamp::commitDate);
}
QString commitSha() {
    return QString::fromLatin1(stamp::commitSha);
}

QString displayLine(const QString& buildDate, const QString& commitDate, const QString& commitSha) {
    const QString date = buildDate.isEmpty() ? commitDate : buildDate;
    if (date.isEmpty())
        return QStringLiteral("Built (development)");
    const QStringList pieces = date.split(QLatin1Char('T'), Qt::SkipEmptyParts);
    const QString shortForm =
        pieces.size() == 2 ? pieces[0] + QLatin1Char(' ') + pieces[1].left(5) : date;
    QString line = QStringLiteral("Built ") + shortForm;
    if (!commitSha.isEmpty())
        line += QStringLiteral(" \u00B7 ") + commitSha;
    return line;
}

QString displayLine() {
    return displayLine(buildDate(), commitDate(), commitSha());
}

} // namespace pelicarte::BuildInfo
