#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the pane asks of the sessions' reading identity.
class ReadingIdentityAsking {
public:
    // Decides once per launch whether the session first shows the reading view.
    virtual void applyDefaultBriefIfNeeded(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) = 0;

protected:
    ~ReadingIdentityAsking() = default;
};

} // namespace pelicarte
