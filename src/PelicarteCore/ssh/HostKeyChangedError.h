#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pelicarte {

// A login refused because the server's host key differs from the pinned one.
class HostKeyChangedError : public std::exception {
public:
    HostKeyChangedError(QString host, int port, QString expected, QString actual);

    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const QString& expected() const { return m_expected; }
    const QString& actual() const { return m_actual; }
    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_host;
    int m_port;
    QString m_expected;
    QString m_actual;
    std::string m_what;
};

} // namespace pelicarte
