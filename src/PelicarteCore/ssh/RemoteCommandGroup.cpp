#include "PelicarteCore/ssh/RemoteCommandGroup.h"

#include "PelicarteCore/ssh/SSHScripts.h"

namespace pelicarte {

namespace {

QString singleQuoted(const QString& text) {
    QString escaped = text;
    return QLatin1Char('\'') + escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

} // namespace

QString RemoteCommandGroup::wrapped(const QString& command) {
    static const QString group = QString::fromUtf8(
        sshscripts::commandGroup.data(), static_cast<qsizetype>(sshscripts::commandGroup.size()));
    return QStringLiteral("exec sh -c ") + singleQuoted(group) + QStringLiteral(" pelicarte ") +
           singleQuoted(command);
}

} // namespace pelicarte
