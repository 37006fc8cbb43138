/*
 * Declares the observable preference values with the defaults they hold until something else is
 * set, each tied to the model that its feature belongs to.
 */
#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/ModelFeature.h"

#include "PelicarteCore/model/TerminalLauncher.h"
#include "PelicarteCore/model/TerminalTheme.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace pelicarte {

// The user's preferences: themes, launchers, notifications, automation, reading, dictation,
// shared servers and the focus game.
struct Preferences : ModelFeature {
    // Has to give dictationSilenceTimeoutMinutes its model and starting value, as that field has
    // no initializer here.
    explicit Preferences(QObject* owner);

    Published<TerminalTheme> terminalTheme{model, TerminalThemes::defaultTheme};
    // Keyed by pane id; a pane without an entry uses terminalTheme.
    Published<QHash<QString, TerminalTheme>> terminalThemeOverrides{model, {}};
    Published<QList<TerminalLauncher>> terminalLaunchers{model,
                                                         TerminalLauncher::defaultLaunchers()};
    // May be unset or name a launcher that is no longer in terminalLaunchers; defaultLauncher then
    // falls back to the first of the list.
    Published<std::optional<QUuid>> defaultLauncherId{model, {}};
    Published<bool> autoFileSessionsEnabled{model, false};
    Published<bool> autoNameUnnamedSessionsEnabled{model, true};
    Published<bool> notifyOnSessionReady{model, true};
    Published<bool> notifyOnSessionStuck{model, true};
    Published<bool> notifyOnSessionExited{model, true};
    Published<bool> notifyOnSessionQuestion{model, true};
    Published<bool> autoResumeExitedAgents{model, false};
    Published<bool> notifyOnDoSomethingForMe{model, true};
    Published<bool> defaultToBriefView{model, false};
    Published<bool> hideContentWhileWorking{model, false};
    Published<bool> preferCloudDictation{model, true};
    // Starts as AppModel::defaultDictationSilenceTimeoutMinutes.
    Published<qint64> dictationSilenceTimeoutMinutes;
    Published<bool> showAllUsersSessions{model, false};
    Published<qint64> focusStreak{model, 0};
    Published<bool> focusStreakResetsOnClose{model, false};
};

} // namespace pelicarte
