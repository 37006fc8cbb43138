#pragma once

#include "PelicarteKit/screens/settings/SettingsPage.h"

#include "PelicarteCore/model/TerminalLauncher.h"

class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class IdentityResolver;
class PreferencesAsking;
class PreferencesReading;
class SavedServersReading;

// The Terminal tab: the launchers, edited as drafts and handed to the model at fixed points,
// and the organizer, notification and shared-server switches, bound to the model's preferences.
class TerminalTab final : public SettingsPage {
    Q_OBJECT

public:
    // Whether a server's user is an administrator is asked of the identity at each look.
    TerminalTab(const PreferencesReading& preferences, PreferencesAsking& asking,
                const SavedServersReading& savedServers, const IdentityResolver& identity,
                QWidget* parent = nullptr);

    const QList<TerminalLauncher>& drafts() const { return m_drafts; }
    // Cleans the drafts and stores what changed; the drafts stay as typed.
    void commit();
    // The row of the draft with this id: default marker, name and command, remove button.
    QWidget* launcherRow(const QUuid& id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct RowControls {
        QUuid id;
        QToolButton* marker;
        QToolButton* remove;
    };

    QWidget* makeLaunchersCard();
    QWidget* makeSwitchCard(const QList<QWidget*>& switches, const QString& caption, int spacing);
    QWidget* makeAdministratorCard();
    TerminalLauncher* draft(const QUuid& id);
    void showRows();
    void showRowStates();
    void showAdministratorCard();
    void makeDefault(const QUuid& id);
    void addAgent();
    void remove(const QUuid& id);
    void resetBuiltInAgents();

    const PreferencesReading& m_preferences;
    PreferencesAsking& m_preferencesAsking;
    const SavedServersReading& m_savedServers;
    const IdentityResolver& m_identity;
    QList<TerminalLauncher> m_drafts;
    bool m_didLoad = false;
    QVBoxLayout* m_rows = nullptr;
    QList<RowControls> m_rowControls;
    QWidget* m_administratorCard = nullptr;
    bool m_administratorCheckQueued = false;
};

} // namespace pelicarte
