#pragma once

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/model/TerminalLauncher.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <stdexcept>

namespace pelicarte {

// A workspace as it travels in a settings backup: matched by name, its sessions by hash.
struct SyncedWorkspace {
    QString name;
    qint64 sortIndex = 0;
    QStringList itemHashes;

    bool operator==(const SyncedWorkspace&) const = default;

    QJsonObject toJson() const;
    static SyncedWorkspace fromJson(const QJsonObject& object); // every key required
};

class SettingsSyncPayloadError : public std::runtime_error {
public:
    SettingsSyncPayloadError() : std::runtime_error("settings payload is not an object") {}
};

// The settings document backed up to the user's account. Written whole; read leniently, key by
// key, with a default for every key that is missing or does not decode.
struct SettingsSyncPayload {
    static constexpr qint64 currentSchemaVersion = 9;

    qint64 schemaVersion = currentSchemaVersion;
    QList<Tag> tags;
    QList<CannedPrompt> cannedPrompts;
    QList<SteeringPrompt> steeringPrompts;
    QString defaultNewTerminalCommand;
    QString steeringModelName;
    bool steeringEscalationEnabled = true;
    bool autoFileSessionsEnabled = false;
    bool autoNameUnnamedSessionsEnabled = true;
    QList<SyncedWorkspace> workspaces;
    bool notifyOnSessionReady = true;
    bool notifyOnSessionStuck = true;
    bool notifyOnDoSomethingForMe = true;
    bool notifyOnSessionExited = true;
    bool notifyOnSessionQuestion = true;
    bool autoResumeExitedAgents = false;
    QStringList alternateNewTerminalCommands;
    QList<TerminalLauncher> terminalLaunchers;
    QString defaultLauncherId;

    bool operator==(const SettingsSyncPayload&) const = default;

    QJsonObject asJSONObject() const;
    // Throws SettingsSyncPayloadError only when the document is not an object.
    static SettingsSyncPayload fromJSONObject(const QJsonValue& document);
};

} // namespace pelicarte
