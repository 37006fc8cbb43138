/*
 * Builds the transport's errors through named factories and renders each in two ways. A factory
 * packs its payload into two strings and a number whose meaning depends on the kind, so the
 * factories, both switches here and the header's accessors must agree on which slot holds what.
 * rawMessage() gives plain wording, while textForm() gives the case name with its payload quoted
 * and escaped. The constructor keeps the second form for what().
 */
#include "PelicarteCore/ssh/SSHError.h"

#include <QStringList>

namespace pelicarte {

namespace {

// Keeps line breaks and quotes in a payload from being mistaken for the form's own: it's becomes
// "it\'s", and a newline becomes a backslash and an n. Control characters without a case here pass
// through unchanged.
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
        case '\'':
        case '\\':
            out += QLatin1Char('\\');
            out += c;
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        // Left as it is, a zero character would end the C string from what() before the rest of
        // the payload.
        case 0:
            out += QStringLiteral("\\0");
            break;
        default:
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString labelled(const char* label, const QString& value) {
    return QLatin1String(label) + QStringLiteral(": ") + value;
}

QString withPayload(const char* name, const QStringList& fields) {
    return QLatin1String(name) + QLatin1Char('(') + fields.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

} // namespace

// Members are initialised in the order the header declares them, so m_what must stay last:
// textForm() reads the other four.
SSHError::SSHError(Kind kind, QString first, QString second, int number)
    : m_kind(kind), m_first(std::move(first)), m_second(std::move(second)), m_number(number),
      m_what(textForm().toStdString()) {}

SSHError SSHError::unreachable(const QString& host, int port, const QString& underlying) {
    return {Kind::unreachable, host, underlying, port};
}
SSHError SSHError::authenticationFailed(const QString& message) {
    return {Kind::authenticationFailed, message};
}
SSHError SSHError::hostKeyMismatch(const QString& expectedFingerprint,
                                   const QString& actualFingerprint) {
    return {Kind::hostKeyMismatch, expectedFingerprint, actualFingerprint};
}
SSHError SSHError::hostKeyUnknown(const QString& fingerprint) {
    return {Kind::hostKeyUnknown, fingerprint};
}
SSHError SSHError::remoteCommandFailed(int exitCode, const QString& stderrText) {
    // The empty second string only fills its slot, so that the exit code lands in the number.
    return {Kind::remoteCommandFailed, stderrText, {}, exitCode};
}
SSHError SSHError::sessionGone(const QString& name) {
    return {Kind::sessionGone, name};
}
SSHError SSHError::other(const QString& text) {
    return {Kind::other, text};
}
SSHError SSHError::channelClosed() {
    return SSHError(Kind::channelClosed);
}
SSHError SSHError::abandonedAfterQuarantine() {
    return SSHError(Kind::abandonedAfterQuarantine);
}

QString SSHError::rawMessage() const {
    switch (m_kind) {
    case Kind::unreachable:
        return m_second;
    case Kind::authenticationFailed:
    case Kind::remoteCommandFailed:
    case Kind::other:
        // Empty when the command failed without writing to stderr; the exit code appears only in
        // textForm().
        return m_first;
    case Kind::hostKeyMismatch:
        return QStringLiteral("host key verification failed");
    case Kind::hostKeyUnknown:
        return QStringLiteral("host key for this server is not yet known");
    case Kind::sessionGone:
        return QStringLiteral("session '") + m_first +
               QStringLiteral("' is no longer running on the server");
    case Kind::channelClosed:
        return QStringLiteral("the connection closed");
    case Kind::abandonedAfterQuarantine:
        return QStringLiteral("the server command could not be cleaned up and was abandoned");
    }
    // Reached only for a value outside the enumeration. Without a default label, a compiler can
    // warn about a new kind that has no case.
    return {};
}

QString SSHError::textForm() const {
    switch (m_kind) {
    case Kind::unreachable:
        // Host h, port 22 and cause timed out give unreachable(host: "h", port: 22, underlying:
        // "timed out").
        return withPayload("unreachable", {labelled("host", quoted(m_first)),
                                           labelled("port", QString::number(m_number)),
                                           labelled("underlying", quoted(m_second))});
    case Kind::authenticationFailed:
        return withPayload("authenticationFailed", {labelled("message", quoted(m_first))});
    case Kind::hostKeyMismatch:
        return withPayload("hostKeyMismatch", {labelled("expectedFingerprint", quoted(m_first)),
                                               labelled("actualFingerprint", quoted(m_second))});
    case Kind::hostKeyUnknown:
        return withPayload("hostKeyUnknown", {labelled("fingerprint", quoted(m_first))});
    case Kind::remoteCommandFailed:
        return withPayload("remoteCommandFailed", {labelled("exitCode", QString::number(m_number)),
                                                   labelled("stderr", quoted(m_first))});
    case Kind::sessionGone:
        return withPayload("sessionGone", {labelled("name", quoted(m_first))});
    case Kind::other:
        return withPayload("other", {quoted(m_first)});
    case Kind::channelClosed:
        return QStringLiteral("channelClosed");
    case Kind::abandonedAfterQuarantine:
        return QStringLiteral("abandonedAfterQuarantine");
    }
    return {};
}

// Exceptions of other types yield their what() text read as UTF-8, with no case name or quoting
// added.
QString textFormOf(const std::exception& error) {
    if (const auto* ssh = dynamic_cast<const SSHError*>(&error))
        return ssh->textForm();
    return QString::fromUtf8(error.what());
}

} // namespace pelicarte
