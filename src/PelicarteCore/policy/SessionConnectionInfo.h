#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// One labelled line of the session-info popover; identified by its label.
struct SessionConnectionField {
    QString label;
    QString value;
    bool operator==(const SessionConnectionField&) const = default;
};

// What the session-info popover lists about a session and what its copy command copies.
struct SessionConnectionInfo {
    QString displayName;
    QString sessionName;
    std::optional<QString> sessionId;
    std::optional<QString> username;
    std::optional<QString> serverDisplayName;
    std::optional<QString> hostname;
    std::optional<int> port;
    std::optional<QString> workingDirectory;

    bool operator==(const SessionConnectionInfo&) const = default;

    // "Name (host:port)", with the port only when it is not 22.
    QString serverLine() const;
    std::optional<QString> sshCommand() const;
    QList<SessionConnectionField> fields() const;
    QString clipboardText() const;
};

} // namespace pelicarte
