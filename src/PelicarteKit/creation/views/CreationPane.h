#pragma once

#include "PelicarteKit/creation/MissingLauncherHint.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SessionStateKey.h"

#include <optional>

class QUrl;

namespace pelicarte {

// What the missing launcher's hint asks of the pane it shows in: the session, session creation's
// newest hint, the pane's hiding of it and the opening of a link.
class CreationPane {
public:
    virtual SessionStateKey stateKey() const = 0;
    virtual const Published<std::optional<MissingLauncherHint>>& missingLauncherHint() const = 0;
    virtual const Published<bool>& missingLauncherHintDismissed() const = 0;
    // Hidden in this pane for good, and the hint cleared for the session's other panes.
    virtual void dismissMissingLauncherHint() = 0;
    virtual void openLink(const QUrl& url) const = 0;

protected:
    ~CreationPane() = default;
};

} // namespace pelicarte
