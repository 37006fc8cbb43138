#pragma once

#include "PelicarteCore/model/TerminalLauncher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The launchers and the default one the app starts with, from what the user defaults hold.
struct LaunchersAtLaunch {
    // The saved list, or the older single command and its alternates.
    struct Saved {
        std::optional<QByteArray> savedListData;
        std::optional<QString> savedDefaultIdString;
        std::optional<QString> legacyDefaultCommand;
        std::optional<QStringList> legacyAlternateCommands;
    };

    QList<TerminalLauncher> launchers;
    std::optional<QUuid> defaultId;

    // A usable saved list first, else launchers made from the older commands, else the built-in
    // ones; the default is the saved one when it is in the list, else the first.
    static LaunchersAtLaunch resolved(const Saved& saved);
};

} // namespace pelicarte
