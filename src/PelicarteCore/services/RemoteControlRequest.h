/*
 * Defines the message sent by the client and its list of commands. One flat struct serves them
 * all, and each command fills only the optional fields it uses.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

enum class RemoteControlCommand { state, openSession, reading, type, openLink, bringForward };

namespace RemoteControlCommands {
QString text(RemoteControlCommand command);
std::optional<RemoteControlCommand> fromText(const QString& text);
} // namespace RemoteControlCommands

// One request of the command-line client to the running application.
struct RemoteControlRequest {
    QString id;
    QString secret;
    RemoteControlCommand command = RemoteControlCommand::state;
    // Set instead of session when the target is a whole number.
    std::optional<qint64> index;
    std::optional<QString> mode;
    // Carries the text to type, or the link for openLink.
    std::optional<QString> text;
    std::optional<QString> session;
    std::optional<QString> server;
    std::optional<QString> socket;

    // Compares every field, id and secret included.
    bool operator==(const RemoteControlRequest&) const = default;
    QJsonObject toJson() const;
    static RemoteControlRequest fromJson(const QJsonObject& object); // throws json::DecodeError
};

} // namespace pelicarte
