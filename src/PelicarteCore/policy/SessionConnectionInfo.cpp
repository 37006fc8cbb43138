/*
 * Formats one session's connection details for display and for copying. fields() and
 * clipboardText() both take the server text from serverLine(), so they agree on it, while only the
 * copied text adds the command from sshCommand(). Optional strings that are empty count as absent,
 * so their lines drop out.
 */
#include "PelicarteCore/policy/SessionConnectionInfo.h"

#include <QStringList>

namespace pelicarte {

namespace {

bool isFilled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// An absent port counts as the default, so both the server line and the command leave it out.
bool hasNonDefaultPort(const std::optional<int>& port) {
    return port && *port != 22;
}

} // namespace

QString SessionConnectionInfo::serverLine() const {
    if (!isFilled(hostname))
        return isFilled(serverDisplayName) ? *serverDisplayName : QString();
    QString hostPart = *hostname;
    if (hasNonDefaultPort(port))
        hostPart += u':' + QString::number(*port);
    if (!isFilled(serverDisplayName))
        return hostPart;
    // A display name "db:2222" for host db and port 2222 would otherwise read "db:2222 (db:2222)".
    if (*serverDisplayName == hostPart)
        return *serverDisplayName;
    return *serverDisplayName + QStringLiteral(" (") + hostPart + u')';
}

// Needs both user and host: ann, db and port 2222 give "ssh -p 2222 ann@db", while port 22 gives
// "ssh ann@db".
std::optional<QString> SessionConnectionInfo::sshCommand() const {
    if (!isFilled(hostname) || !isFilled(username))
        return std::nullopt;
    const QString target = *username + u'@' + *hostname;
    if (hasNonDefaultPort(port))
        return QStringLiteral("ssh -p ") + QString::number(*port) + u' ' + target;
    return QStringLiteral("ssh ") + target;
}

QList<SessionConnectionField> SessionConnectionInfo::fields() const {
    QList<SessionConnectionField> result;
    // A name equal to the display name is left out here, but clipboardText() lists it even then.
    if (!sessionName.isEmpty() && sessionName != displayName)
        result.append({QStringLiteral("Session name"), sessionName});
    if (isFilled(sessionId))
        result.append({QStringLiteral("Session ID"), *sessionId});
    if (isFilled(username))
        result.append({QStringLiteral("User"), *username});
    if (const QString server = serverLine(); !server.isEmpty())
        result.append({QStringLiteral("Server"), server});
    if (isFilled(workingDirectory))
        result.append({QStringLiteral("Working directory"), *workingDirectory});
    return result;
}

QString SessionConnectionInfo::clipboardText() const {
    QStringList lines{QStringLiteral("Pelicarte session: ") + displayName};
    if (!sessionName.isEmpty())
        lines << QStringLiteral("Session name: ") + sessionName;
    if (isFilled(sessionId))
        lines << QStringLiteral("Session ID: ") + *sessionId;
    if (isFilled(username))
        lines << QStringLiteral("User: ") + *username;
    if (const QString server = serverLine(); !server.isEmpty())
        lines << QStringLiteral("Server: ") + server;
    if (isFilled(workingDirectory))
        lines << QStringLiteral("Working directory: ") + *workingDirectory;
    if (const auto command = sshCommand())
        lines << QStringLiteral("Connect: ") + *command;
    return lines.join(u'\n');
}

} // namespace pelicarte
