#pragma once

#include "PelicarteCore/json/CaseNames.h"

#include <QJsonObject>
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

inline constexpr CaseNames<LiveDebugMutationKind, 5> liveDebugMutationKindNames{
    {u"setServerHostname", u"setServerPort", u"setServerUsername", u"setServerDisplayName",
     u"setDefaultServer"}};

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
