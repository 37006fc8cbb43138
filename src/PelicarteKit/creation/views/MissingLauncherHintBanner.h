#pragma once

#include "PelicarteKit/ui/PaneAccentBanner.h"

namespace pelicarte {

class CreationPane;

// Tells that the session's launcher command was not found on its server, links to the install
// instructions, and hides for this pane and, through the model, for the session's other panes.
class MissingLauncherHintBanner : public PaneAccentBanner {
    Q_OBJECT

public:
    MissingLauncherHintBanner(CreationPane& pane, QWidget* parent = nullptr);

    // The model's hint names the pane's server and session (whatever the socket) and the pane
    // has not hidden it.
    static bool shouldShow(const CreationPane& pane);
    static QString command(const CreationPane& pane);
};

} // namespace pelicarte
