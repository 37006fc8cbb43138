#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/DispatchDestination.h"
#include "PelicarteCore/model/Tag.h"

#include <QList>

namespace pelicarte {

// The tags, canned prompts and places of dispatched prompts as other features see them.
class CurationReading {
public:
    virtual const Published<QList<Tag>>& tags() const = 0;
    virtual const Published<QList<CannedPrompt>>& cannedPrompts() const = 0;
    virtual const Published<QList<DispatchDestination>>& dispatchDestinations() const = 0;

protected:
    ~CurationReading() = default;
};

} // namespace pelicarte
