#pragma once

#include "PelicarteCore/persistence/KnownHostsStoring.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <string>

namespace pelicarte::KeyInstaller {

// Why installing the key failed; description() is the user's sentence.
class Error : public std::exception {
public:
    enum class Kind {
        hostKeyChanged,
        unreachable,
        remoteCommandFailed,
        other,
        authenticationFailed
    };

    static Error hostKeyChanged(const QString& detail);
    static Error unreachable(const QString& detail);
    static Error remoteCommandFailed(const QString& detail);
    static Error other(const QString& detail);
    static Error authenticationFailed();

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const Error& other) const {
        return m_kind == other.m_kind && m_detail == other.m_detail;
    }

private:
    Error(Kind kind, QString detail);

    Kind m_kind;
    QString m_detail;
    std::string m_what;
};

// The remote command that appends the key line to ~/.ssh/authorized_keys once (the line is one
// single-quoted word), starting a new line first when the file does not end with one.
QString installCommand(const QString& publicKeyLine);

// Logs in once with the password (checking the host key on first use) and installs the key.
// Throws Error.
QCoro::Task<void> installKey(QString publicKeyLine, QString hostname, int port, QString username,
                             QString password, std::shared_ptr<KnownHostsStoring> knownHosts,
                             int timeoutSeconds);

} // namespace pelicarte::KeyInstaller
