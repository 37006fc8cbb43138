#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

inline constexpr const char* liveDebugMutationProposalType = "mutation_proposal";

enum class LiveDebugMutationKind {
    setServerHostname,
    setServerPort,
    setServerUsername,
    setServerDisplayName,
    setDefaultServer,
};

namespace LiveDebugMutationKinds {

const QList<LiveDebugMutationKind>& allCases();
QString wireName(LiveDebugMutationKind kind);
std::optional<LiveDebugMutationKind> fromWireName(const QString& name);

} // namespace LiveDebugMutationKinds

// A change support proposes to a saved server. kind stays plain text so that an unknown kind
// still decodes and is rejected by planning.
struct LiveDebugMutationProposal {
    QString type;
    qint64 v = 0;
    QString session;
    QString id;
    QString kind;
    QString serverId;
    std::optional<QString> stringValue;
    std::optional<qint64> intValue;

    bool operator==(const LiveDebugMutationProposal&) const = default;
    QJsonObject toJson() const;
    static LiveDebugMutationProposal fromJson(const QJsonObject& object); // throws DecodeError
};

} // namespace pelicarte
