#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"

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

#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStore;
class DefaultsStoreReading;

// The user's preferences: themes, launchers, notifications, automation, reading, dictation,
// shared servers and the focus game, with the launchers, the per-terminal themes and the view
// preferences that are read and written in the user defaults. Only it writes its values: each
// change goes to the defaults as it happens.
class Preferences : public QObject, public PreferencesReading, public PreferencesAsking {
    Q_OBJECT

public:
    static constexpr qint64 defaultDictationSilenceTimeoutMinutes = 15;
    static constexpr const char* defaultNewTerminalCommandValue = "kc next";
    static constexpr const char* defaultLauncherKey = "pelicarte.defaultLauncherId";
    // Two preferences read and written straight in the standard defaults, never cached.
    static constexpr const char* welcomeTourSeenKey = "pelicarte.welcomeTourSeen";
    static constexpr const char* compactSpecialGroupsUserDefaultsKey =
        "pelicarte.compactSpecialGroups";

    // The defaults domains the preferences live in.
    struct Stores {
        // Every preference that lives in neither of the others.
        std::shared_ptr<DefaultsStore> standard;
        // The terminal theme and its per-terminal overrides.
        std::shared_ptr<DefaultsStore> theme;
        // hideContentWhileWorking (and the active workspace, which is not ours).
        std::shared_ptr<DefaultsStore> preference;
    };

    // The published values are the owner's children (the model's, so that one probe of it hears
    // every feature). A run whose storage is ephemeral reads and writes only the terminal themes.
    Preferences(Stores stores, bool storageIsEphemeral, QObject* owner);

    // Reads the stored values once, at launch.
    void loadStored();

    const Published<TerminalTheme>& terminalTheme() const override { return m_terminalTheme; }
    const Published<QHash<QString, TerminalTheme>>& terminalThemeOverrides() const override {
        return m_terminalThemeOverrides;
    }
    const Published<QList<TerminalLauncher>>& terminalLaunchers() const override {
        return m_terminalLaunchers;
    }
    const Published<std::optional<QUuid>>& defaultLauncherId() const override {
        return m_defaultLauncherId;
    }
    const Published<qint64>& dictationSilenceTimeoutMinutes() const override {
        return m_dictationSilenceTimeoutMinutes;
    }
    const Published<qint64>& focusStreak() const override { return m_focusStreak; }

    const Published<bool>& switchValue(Switch which) const override;
    const Published<bool>& autoFileSessionsEnabled() const { return m_autoFileSessionsEnabled; }
    const Published<bool>& autoNameUnnamedSessionsEnabled() const {
        return m_autoNameUnnamedSessionsEnabled;
    }
    const Published<bool>& notifyOnSessionReady() const { return m_notifyOnSessionReady; }
    const Published<bool>& notifyOnSessionStuck() const { return m_notifyOnSessionStuck; }
    const Published<bool>& notifyOnSessionExited() const { return m_notifyOnSessionExited; }
    const Published<bool>& notifyOnSessionQuestion() const { return m_notifyOnSessionQuestion; }
    const Published<bool>& autoResumeExitedAgents() const { return m_autoResumeExitedAgents; }
    const Published<bool>& notifyOnDoSomethingForMe() const { return m_notifyOnDoSomethingForMe; }
    const Published<bool>& defaultToBriefView() const { return m_defaultToBriefView; }
    const Published<bool>& hideContentWhileWorking() const { return m_hideContentWhileWorking; }
    const Published<bool>& preferCloudDictation() const { return m_preferCloudDictation; }
    const Published<bool>& showAllUsersSessions() const { return m_showAllUsersSessions; }
    const Published<bool>& focusStreakResetsOnClose() const { return m_focusStreakResetsOnClose; }

    void setSwitch(Switch which, bool on) override;
    void setTerminalTheme(TerminalTheme theme);
    void setDictationSilenceTimeoutMinutes(qint64 minutes) override;
    void extendFocusStreak() override;
    void resetFocusStreak() override;

    bool hasSeenWelcomeTour() const override;
    void markWelcomeTourSeen() override;
    // True while nothing is stored under the key.
    bool useCompactSpecialGroups() const override;

    // The silence timeout in seconds, never below zero.
    double dictationSilenceTimeoutSeconds() const override;

    // Per-terminal themes, keyed by pane id (a session's identity string).
    TerminalTheme effectiveTerminalTheme(const QString& paneId) const override;
    void setTerminalThemeOverride(std::optional<TerminalTheme> theme, const QString& paneId);
    static QHash<QString, TerminalTheme>
    loadTerminalThemeOverrides(const DefaultsStoreReading& defaults);

    std::optional<TerminalLauncher> defaultLauncher() const override;
    QString defaultNewTerminalCommand() const;
    void setDefaultNewTerminalCommand(const QString& command);
    void replaceTerminalLaunchers(QList<TerminalLauncher> launchers) override;
    void chooseDefaultLauncher(std::optional<QUuid> id) override;

private:
    struct SwitchEntry;
    static const SwitchEntry& entry(Switch which);
    const std::shared_ptr<DefaultsStore>& storeOf(const SwitchEntry& switchEntry) const;

    void persistChanges();
    void loadSwitches();
    // Reads the launchers from the standard defaults, writing the list back when only older
    // settings were found.
    void loadTerminalLaunchers();
    void persistTerminalLaunchers();
    void persistTerminalThemeOverrides();

    // First, since the published values are built on it.
    QObject* const m_owner;
    const Stores m_stores;
    // Nothing of this run is written to disk.
    const bool m_storageIsEphemeral;

    Published<TerminalTheme> m_terminalTheme{m_owner, TerminalThemes::defaultTheme};
    Published<QHash<QString, TerminalTheme>> m_terminalThemeOverrides{m_owner, {}};
    Published<QList<TerminalLauncher>> m_terminalLaunchers{m_owner,
                                                           TerminalLauncher::defaultLaunchers()};
    Published<std::optional<QUuid>> m_defaultLauncherId{m_owner, {}};
    Published<bool> m_autoFileSessionsEnabled{m_owner, false};
    Published<bool> m_autoNameUnnamedSessionsEnabled{m_owner, true};
    Published<bool> m_notifyOnSessionReady{m_owner, true};
    Published<bool> m_notifyOnSessionStuck{m_owner, true};
    Published<bool> m_notifyOnSessionExited{m_owner, true};
    Published<bool> m_notifyOnSessionQuestion{m_owner, true};
    Published<bool> m_autoResumeExitedAgents{m_owner, false};
    Published<bool> m_notifyOnDoSomethingForMe{m_owner, true};
    Published<bool> m_defaultToBriefView{m_owner, false};
    Published<bool> m_hideContentWhileWorking{m_owner, false};
    Published<bool> m_preferCloudDictation{m_owner, true};
    Published<qint64> m_dictationSilenceTimeoutMinutes{m_owner,
                                                       defaultDictationSilenceTimeoutMinutes};
    Published<bool> m_showAllUsersSessions{m_owner, false};
    Published<qint64> m_focusStreak{m_owner, 0};
    Published<bool> m_focusStreakResetsOnClose{m_owner, false};
};

} // namespace pelicarte
