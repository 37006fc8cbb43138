#pragma once

#include "PelicarteCore/model/AgentKind.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

// The agent's own conversation behind a tmux session: used to find its transcript and to resume
// it. Stored inside workspace items, starred sessions and saved session windows.
struct ProviderSessionRef {
    AgentKind agentKind = AgentKind::unknown;
    QString sessionId;
    std::optional<QString> ownerUser;
    std::optional<QString> resumeProfile;

    bool operator==(const ProviderSessionRef&) const = default;

    static ProviderSessionRef claude(const QString& sessionId,
                                     const std::optional<QString>& ownerUser);

    // A known agent and a session id that is not blank.
    bool isUsable() const;

    // Fills a missing owner and profile from another sighting of the same conversation (same
    // kind, same id up to letter case and surrounding blanks); an unusable receiver takes the
    // other whole. Returns whether the receiver changed.
    bool mergeMissingMetadata(const ProviderSessionRef& other);

    QJsonObject toJson() const;
    static ProviderSessionRef fromJson(const QJsonObject& object); // throws json::DecodeError
};

size_t qHash(const ProviderSessionRef& ref, size_t seed = 0);

} // namespace pelicarte
