/*
 * Builds the line that starts the commandGroup script on the server, with a mode word and the
 * command as its arguments. wrapped asks transportedScript whether the command is a Base64
 * pipeline: if so the bare Base64 text follows the word base64, otherwise the whole command
 * follows plain.
 */
#include "PelicarteCore/ssh/RemoteCommandGroup.h"

#include "PelicarteCore/ssh/SSHScripts.h"

#include <QByteArray>

namespace pelicarte {

namespace {

// Between single quotes for any login shell that quotes as sh does, fish included: a quote or a
// backslash goes outside the quotes, escaped, since fish reads both as escapes inside them.
QString singleQuoted(const QString& text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted += QStringLiteral("'\\''");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("'\\\\'");
        else
            quoted += c;
    }
    return quoted + QLatin1Char('\'');
}

} // namespace

std::optional<QString> RemoteCommandGroup::transportedScript(const QString& command) {
    static const QString head = QStringLiteral("echo '");
    static const QString tail = QStringLiteral("' | base64 -d | sh");
    // The head's last quote can also be the tail's first: "echo ' | base64 -d | sh" has 23
    // characters and passes both tests, while head and tail need 6 + 18 = 24.
    if (!command.startsWith(head) || !command.endsWith(tail) ||
        command.size() < head.size() + tail.size())
        return std::nullopt;
    const QString encoded = command.mid(head.size(), command.size() - head.size() - tail.size());
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.contains('\0') || decoded.decoded.isEmpty())
        return std::nullopt;
    return encoded;
}

QString RemoteCommandGroup::wrapped(const QString& command) {
    static const QString group = QString::fromUtf8(
        sshscripts::commandGroup.data(), static_cast<qsizetype>(sshscripts::commandGroup.size()));
    const std::optional<QString> script = transportedScript(command);
    // sh -c takes the word after the script as $0, so the script gets the mode in $1 and the text
    // in $2.
    return QStringLiteral("exec sh -c ") + singleQuoted(group) + QStringLiteral(" pelicarte ") +
           (script ? QStringLiteral("base64 ") + singleQuoted(*script)
                   : QStringLiteral("plain ") + singleQuoted(command));
}

} // namespace pelicarte
