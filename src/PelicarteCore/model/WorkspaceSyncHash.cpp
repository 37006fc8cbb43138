#include "PelicarteCore/model/WorkspaceSyncHash.h"

#include "PelicarteCore/model/Workspace.h"

#include <QCryptographicHash>

namespace pelicarte::WorkspaceSyncHash {

QString session(const QString& host, qint64 port, const QString& username,
                const QString& tmuxSessionName, const std::optional<QString>& socket) {
    const QString canonicalSocket = Workspace::canonicalSocket(socket).value_or(QString());
    const QString text = QStringLiteral("v1|") + host.toLower() + QLatin1Char('|') +
                         QString::number(port) + QLatin1Char('|') + username.toLower() +
                         QLatin1Char('|') + tmuxSessionName + QLatin1Char('|') + canonicalSocket;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

} // namespace pelicarte::WorkspaceSyncHash
