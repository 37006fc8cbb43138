#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TerminalLauncher.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The preferences other features read and back up: the on-off switches and the launchers.
class PreferencesReading {
public:
    // The on-off preferences, each stored as "pelicarte." and its name.
    enum class Switch {
        autoFileSessionsEnabled,
        autoNameUnnamedSessionsEnabled,
        notifyOnSessionReady,
        notifyOnSessionStuck,
        notifyOnSessionExited,
        notifyOnSessionQuestion,
        autoResumeExitedAgents,
        notifyOnDoSomethingForMe,
        defaultToBriefView,
        hideContentWhileWorking,
        preferCloudDictation,
        showAllUsersSessions,
        focusStreakResetsOnClose,
    };

    virtual const Published<bool>& switchValue(Switch which) const = 0;
    virtual const Published<QList<TerminalLauncher>>& terminalLaunchers() const = 0;
    virtual const Published<std::optional<QUuid>>& defaultLauncherId() const = 0;
    // Launchers: the default one, else the first; none for an empty list.
    virtual std::optional<TerminalLauncher> defaultLauncher() const = 0;

protected:
    ~PreferencesReading() = default;
};

} // namespace pelicarte
