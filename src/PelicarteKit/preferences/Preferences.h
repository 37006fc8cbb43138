#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/TerminalLauncher.h"
#include "PelicarteCore/model/TerminalTheme.h"
#include "PelicarteCore/presentation/SessionViewMode.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace pelicarte {

class DefaultsStore;

// The user's preferences: themes, launchers, notifications, automation, reading, dictation,
// shared servers and the focus game, with the launchers, the per-terminal themes and the view
// preferences that are read and written in the user defaults.
class Preferences : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultDictationSilenceTimeoutMinutes = 15;
    static constexpr const char* defaultNewTerminalCommandValue = "kc next";
    static constexpr const char* defaultLauncherKey = "pelicarte.defaultLauncherId";
    // Two preferences read and written straight in the standard defaults, never cached.
    static constexpr const char* welcomeTourSeenKey = "pelicarte.welcomeTourSeen";
    static constexpr const char* compactSpecialGroupsUserDefaultsKey =
        "pelicarte.compactSpecialGroups";

    // The published values are the model's children. The defaults are asked for on each use: the
    // model settles them after building its features.
    struct Sources {
        QObject* model = nullptr;
        std::function<DefaultsStore&()> standardDefaults;
        std::function<DefaultsStore&()> themeDefaults;
        // Nothing of this run is written to disk.
        bool storageIsEphemeral = false;
    };

    explicit Preferences(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    Published<TerminalTheme> terminalTheme{m_sources.model, TerminalThemes::defaultTheme};
    Published<QHash<QString, TerminalTheme>> terminalThemeOverrides{m_sources.model, {}};
    Published<QList<TerminalLauncher>> terminalLaunchers{m_sources.model,
                                                         TerminalLauncher::defaultLaunchers()};
    Published<std::optional<QUuid>> defaultLauncherId{m_sources.model, {}};
    Published<bool> autoFileSessionsEnabled{m_sources.model, false};
    Published<bool> autoNameUnnamedSessionsEnabled{m_sources.model, true};
    Published<bool> notifyOnSessionReady{m_sources.model, true};
    Published<bool> notifyOnSessionStuck{m_sources.model, true};
    Published<bool> notifyOnSessionExited{m_sources.model, true};
    Published<bool> notifyOnSessionQuestion{m_sources.model, true};
    Published<bool> autoResumeExitedAgents{m_sources.model, false};
    Published<bool> notifyOnDoSomethingForMe{m_sources.model, true};
    Published<bool> defaultToBriefView{m_sources.model, false};
    Published<bool> hideContentWhileWorking{m_sources.model, false};
    Published<bool> preferCloudDictation{m_sources.model, true};
    Published<qint64> dictationSilenceTimeoutMinutes{m_sources.model,
                                                     defaultDictationSilenceTimeoutMinutes};
    Published<bool> showAllUsersSessions{m_sources.model, false};
    Published<qint64> focusStreak{m_sources.model, 0};
    Published<bool> focusStreakResetsOnClose{m_sources.model, false};

    bool hasSeenWelcomeTour() const;
    void markWelcomeTourSeen();
    // True while nothing is stored under the key.
    bool useCompactSpecialGroups() const;

    // The silence timeout in seconds, never below zero.
    double dictationSilenceTimeoutSeconds() const;

    // Per-terminal themes, keyed by pane id (a session's identity string).
    TerminalTheme effectiveTerminalTheme(const QString& paneId) const;
    void setTerminalThemeOverride(std::optional<TerminalTheme> theme, const QString& paneId);
    static QHash<QString, TerminalTheme> loadTerminalThemeOverrides(const DefaultsStore& defaults);
    static QHash<QString, SessionViewMode> loadSessionViewModes(const DefaultsStore& defaults);
    static void saveSessionViewModes(DefaultsStore& defaults,
                                     const QHash<QString, SessionViewMode>& modes);

    // Launchers: the default one, else the first; none for an empty list.
    std::optional<TerminalLauncher> defaultLauncher() const;
    QString defaultNewTerminalCommand() const;
    void setDefaultNewTerminalCommand(const QString& command);
    struct LaunchersAtLaunch {
        QList<TerminalLauncher> launchers;
        std::optional<QUuid> defaultId;
    };
    struct SavedLauncherSettings {
        std::optional<QByteArray> savedListData;
        std::optional<QString> savedDefaultIdString;
        std::optional<QString> legacyDefaultCommand;
        std::optional<QStringList> legacyAlternateCommands;
    };
    static LaunchersAtLaunch resolveLaunchersAtLaunch(const SavedLauncherSettings& saved);
    // Reads the launchers from the standard defaults, writing the list back when only older
    // settings were found.
    void loadTerminalLaunchers();
    void persistTerminalLaunchers();

private:
    void persistTerminalThemeOverrides();
};

} // namespace pelicarte
