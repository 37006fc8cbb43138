#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TerminalLauncher.h"
#include "PelicarteCore/model/TerminalTheme.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The preferences other features read and back up (the on-off switches and the launchers), and
// what the views show: themes, dictation, the focus streak and the welcome tour.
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

    // The terminal theme, and the per-terminal ones keyed by pane id (a session's identity
    // string); the effective one is the pane's own, else the terminal theme.
    virtual const Published<TerminalTheme>& terminalTheme() const = 0;
    virtual const Published<QHash<QString, TerminalTheme>>& terminalThemeOverrides() const = 0;
    virtual TerminalTheme effectiveTerminalTheme(const QString& paneId) const = 0;

    virtual const Published<qint64>& dictationSilenceTimeoutMinutes() const = 0;
    // The silence timeout in seconds, never below zero.
    virtual double dictationSilenceTimeoutSeconds() const = 0;
    // The focus game's run of handled items.
    virtual const Published<qint64>& focusStreak() const = 0;

    virtual bool hasSeenWelcomeTour() const = 0;
    // True while nothing is stored under the key.
    virtual bool useCompactSpecialGroups() const = 0;

protected:
    ~PreferencesReading() = default;
};

} // namespace pelicarte
