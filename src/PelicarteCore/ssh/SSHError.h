#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pelicarte {

// The SSH transport's error. It has no user-facing description: callers translate rawMessage().
class SSHError : public std::exception {
public:
    enum class Kind {
        unreachable,
        authenticationFailed,
        hostKeyMismatch,
        hostKeyUnknown,
        remoteCommandFailed,
        sessionGone,
        other,
        channelClosed,
        abandonedAfterQuarantine,
    };

    static SSHError unreachable(const QString& host, int port, const QString& underlying);
    static SSHError authenticationFailed(const QString& message);
    static SSHError hostKeyMismatch(const QString& expectedFingerprint,
                                    const QString& actualFingerprint);
    static SSHError hostKeyUnknown(const QString& fingerprint);
    static SSHError remoteCommandFailed(int exitCode, const QString& stderrText);
    static SSHError sessionGone(const QString& name);
    static SSHError other(const QString& text);
    static SSHError channelClosed();
    static SSHError abandonedAfterQuarantine();

    Kind kind() const { return m_kind; }

    // Payload, by case: unreachable (host, port, underlying); authenticationFailed (message);
    // hostKeyMismatch (expectedFingerprint, actualFingerprint); hostKeyUnknown (fingerprint);
    // remoteCommandFailed (exitCode, stderrText); sessionGone (name); other (text).
    QString host() const { return m_first; }
    int port() const { return m_number; }
    QString underlying() const { return m_second; }
    QString message() const { return m_first; }
    QString expectedFingerprint() const { return m_first; }
    QString actualFingerprint() const { return m_second; }
    QString fingerprint() const { return m_first; }
    int exitCode() const { return m_number; }
    QString stderrText() const { return m_first; }
    QString name() const { return m_first; }
    QString text() const { return m_first; }

    // The plain, untranslated message handed to the connection-error translation.
    QString rawMessage() const;
    // The case name with its payload, e.g. remoteCommandFailed(exitCode: 2, stderr: "").
    QString textForm() const;

    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const SSHError& other) const {
        return m_kind == other.m_kind && m_first == other.m_first && m_second == other.m_second &&
               m_number == other.m_number;
    }

private:
    SSHError(Kind kind, QString first = {}, QString second = {}, int number = 0);

    Kind m_kind;
    QString m_first;
    QString m_second;
    int m_number;
    std::string m_what;
};

QString textFormOf(const std::exception& error);

} // namespace pelicarte
