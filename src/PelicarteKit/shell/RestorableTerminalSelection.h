#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The terminal a main window shows, kept as compact JSON in the window's own storage so the window
// shows it again after a relaunch.
struct RestorableTerminalSelection {
    // The key of the window's stored text.
    static const QString sceneStorageKey;

    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName{};
    std::optional<QString> title{};

    bool operator==(const RestorableTerminalSelection&) const = default;

    // The record's JSON text ("/" written "\/"); empty text when it cannot be encoded.
    QString encodedForSceneStorage() const;
    // Nothing for empty or malformed text, or for any member of the wrong type.
    static std::optional<RestorableTerminalSelection> decode(const QString& fromSceneStorage);

    QJsonObject toJson() const;
    // Throws json::DecodeError. Members with other keys are ignored.
    static RestorableTerminalSelection fromJson(const QJsonObject& object);
};

size_t qHash(const RestorableTerminalSelection& selection, size_t seed = 0);

} // namespace pelicarte
