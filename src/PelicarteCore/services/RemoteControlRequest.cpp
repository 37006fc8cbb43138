/*
 * Converts requests to and from the JSON that travels through the channel. Commands are written as
 * words, not enum numbers, so reordering the enum does not change the messages. Decoding throws
 * for a command it does not know, so no half-understood request reaches the caller.
 */
#include "PelicarteCore/services/RemoteControlRequest.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace RemoteControlCommands {

QString text(RemoteControlCommand command) {
    switch (command) {
    case RemoteControlCommand::state:
        return QStringLiteral("state");
    case RemoteControlCommand::openSession:
        return QStringLiteral("open-session");
    case RemoteControlCommand::reading:
        return QStringLiteral("reading");
    case RemoteControlCommand::type:
        return QStringLiteral("type");
    case RemoteControlCommand::openLink:
        return QStringLiteral("open-link");
    case RemoteControlCommand::bringForward:
        return QStringLiteral("bring-forward");
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return {};
}

std::optional<RemoteControlCommand> fromText(const QString& value) {
    // Searches through text(), which keeps each word in one place. A new command must be added to
    // this list too, or it can be sent but not decoded. The match is exact, including case.
    for (const auto command : {RemoteControlCommand::state, RemoteControlCommand::openSession,
                               RemoteControlCommand::reading, RemoteControlCommand::type,
                               RemoteControlCommand::openLink, RemoteControlCommand::bringForward})
        if (text(command) == value)
            return command;
    return std::nullopt;
}

} // namespace RemoteControlCommands

namespace {
// Gives insertOptional the conversion for the integer field; the text fields below need none.
const auto integerJson = [](qint64 value) { return QJsonValue(value); };
}

QJsonObject RemoteControlRequest::toJson() const {
    // These three are in every message; the rest depend on the command.
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("secret"), secret},
                       {QStringLiteral("command"), RemoteControlCommands::text(command)}};
    json::insertOptional(object, QStringLiteral("index"), index, integerJson);
    json::insertOptional(object, QStringLiteral("mode"), mode);
    json::insertOptional(object, QStringLiteral("text"), text);
    json::insertOptional(object, QStringLiteral("session"), session);
    json::insertOptional(object, QStringLiteral("server"), server);
    json::insertOptional(object, QStringLiteral("socket"), socket);
    return object;
}

RemoteControlRequest RemoteControlRequest::fromJson(const QJsonObject& object) {
    const QString commandText = json::string(object, u"command");
    const auto command = RemoteControlCommands::fromText(commandText);
    if (!command)
        throw json::DecodeError("unknown remote-control command: " + commandText.toStdString());
    // The values are matched by position, so their order must follow the field declarations.
    // Several neighbours share a type, and a swap would compile unnoticed.
    return {json::string(object, u"id"),
            json::string(object, u"secret"),
            *command,
            json::optionalInteger(object, u"index"),
            json::optionalString(object, u"mode"),
            json::optionalString(object, u"text"),
            json::optionalString(object, u"session"),
            json::optionalString(object, u"server"),
            json::optionalString(object, u"socket")};
}

} // namespace pelicarte
