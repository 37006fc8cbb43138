#include "DictationKit/cloud/SocketErrorText.h"

namespace dictation {

QString socketErrorText(QAbstractSocket::SocketError error, const QString& qtText) {
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
        return QStringLiteral("The network connection was lost.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("The request timed out.");
    case QAbstractSocket::ConnectionRefusedError:
        // The WebSocket reports a refused upgrade under the same error as a refused connection.
        if (qtText.contains(QStringLiteral("refused"), Qt::CaseInsensitive))
            return qtText;
        return QStringLiteral("Bad response from the server.");
    default:
        return qtText;
    }
}

} // namespace dictation
