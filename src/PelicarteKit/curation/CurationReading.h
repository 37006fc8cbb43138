#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/DispatchDestination.h"
#include "PelicarteCore/model/SessionTag.h"
#include "PelicarteCore/model/Tag.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The tags and their memberships, canned prompts and places of dispatched prompts as other
// features see them. Sessions compare by exact socket.
class CurationReading {
public:
    virtual const Published<QList<Tag>>& tags() const = 0;
    virtual const Published<QList<SessionTag>>& sessionTags() const = 0;
    virtual const Published<QList<CannedPrompt>>& cannedPrompts() const = 0;
    virtual const Published<QList<DispatchDestination>>& dispatchDestinations() const = 0;

    virtual bool isDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) const = 0;
    // The session's tags in the order of the tag list.
    virtual QList<Tag> tagsForSession(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) const = 0;
    virtual bool sessionHasTag(const QUuid& tagId, const QUuid& serverId,
                               const QString& sessionName,
                               const std::optional<QString>& socketName) const = 0;

protected:
    ~CurationReading() = default;
};

} // namespace pelicarte
