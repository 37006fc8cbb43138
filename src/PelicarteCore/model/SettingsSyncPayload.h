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

class JsonWriter;

// A workspace as it travels in a settings backup: matched by name, its sessions by hash.
struct SyncedWorkspace {
    QString name;
    qint64 sortIndex = 0;
    QStringList itemHashes;

    bool operator==(const SyncedWorkspace&) const = default;

    void writeJson(JsonWriter& writer) const;
    static SyncedWorkspace fromJson(const QJsonObject& object); // every key required
};

class SettingsSyncPayloadError : public std::runtime_error {
public:
    SettingsSyncPayloadError() : std::runtime_error("settings payload is not an object") {}
};

// How members that are present but do not decode are read.
enum class SettingsSyncMemberReading {
    lenient, // the member's default, like a missing one
    strict,  // DecodeError naming the member: a restore must not take them as empty
};

// The settings document backed up to the user's account. Written whole; read key by key, with a
// default for every key that is missing or null.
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

    // The document as written to the account, and as the tree that writing gives.
    void writeJson(JsonWriter& writer) const;
    QJsonObject asJSONObject() const;
    // Throws SettingsSyncPayloadError when the document is not an object, and json::DecodeError
    // for an undecodable member when reading strictly.
    static SettingsSyncPayload
    fromJSONObject(const QJsonValue& document,
                   SettingsSyncMemberReading reading = SettingsSyncMemberReading::lenient);
};

} // namespace pelicarte
