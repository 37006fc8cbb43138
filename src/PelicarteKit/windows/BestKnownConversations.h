#pragma once

#include "PelicarteCore/model/ProviderSessionRef.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the session windows ask of the labels: the conversation best known for a tmux session,
// which the saved windows carry and the restore matches.
class BestKnownConversations {
public:
    virtual std::optional<QString>
    bestKnownConversationId(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) const = 0;
    virtual std::optional<ProviderSessionRef>
    bestKnownProviderSessionRef(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) const = 0;

protected:
    ~BestKnownConversations() = default;
};

} // namespace pelicarte
