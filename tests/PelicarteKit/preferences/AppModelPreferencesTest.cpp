/*
 * Runs a whole AppModel over seeded defaults and compares what its services report with what ends
 * up in the store. A test seeds the standard settings, builds the model with make(), reads the
 * values back through the getters, then changes some through the services and looks at a fresh
 * writtenStandard(). Seeding comes before make(), because stored values are picked up while the
 * model launches. A second make() on the same fixture plays the next launch over the same
 * defaults. Key lists taken before and after a call show whether it added or removed a key.
 */
#include "../model/ManualSleeper.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"
#include "support/model/FakeLiveDebugSession.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::hiddenServers;
using pelicarte::testing::ManualSleeper;

namespace app_model_preferences_test {

// Seeds store this id through toString, which gives lower-case digits, while the model writes it
// in upper case; both spellings have to name the same server.
const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));

// Sorted, so that two snapshots compare equal whatever order the settings list their keys in. Only
// names are compared: a new value under an existing key does not show here.
QStringList keysOf(const QSettings& settings) {
    QStringList keys = settings.allKeys();
    keys.sort();
    return keys;
}

// The seeded values mostly differ from the defaults, so a value read by mistake shows up: a stored
// focus streak of 7 has to come out as 0, and a stored notifyOnSessionReady of false as true.
TEST(AppModelPreferences, EphemeralConstructionReadsOnlyThemeOverridesAndHiddenServers) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) {
        s.setValue("pelicarte.terminalTheme", "dark");
        s.setValue("pelicarte.terminalThemeOverrides", QVariantMap{{"pane", "sky"}});
        s.setValue("pelicarte.hiddenServerIds",
                   QStringList{serverA.toString(QUuid::WithoutBraces)});
        s.setValue("pelicarte.notifyOnSessionReady", false);
        s.setValue("pelicarte.steeringModelName", "other");
        s.setValue("pelicarte.steeringEscalationEnabled", false);
        s.setValue("pelicarte.sessionViewModes", QVariantMap{{"a", "reading"}});
        s.setValue("pelicarte.cloudSyncAt", 1700000000.0);
        s.setValue("pelicarte.focusStreak", 7);
        s.setValue("pelicarte.defaultToBriefView", true);
        s.setValue("pelicarte.terminalLaunchers", QByteArray("[]"));
    });
    // Has to be set before make(), as the launch itself decides which keys are read.
    fixture.dependencies.storageIsEphemeral = true;
    AppModel& model = fixture.make();

    EXPECT_EQ(model.preferences().terminalTheme().get(), TerminalTheme::dark);
    EXPECT_EQ(model.preferences().terminalThemeOverrides().get().value("pane"), TerminalTheme::sky);
    // Together with the two theme values above, this is all that the seeded settings may
    // contribute; the expectations that follow are defaults.
    EXPECT_EQ(hiddenServers(model.savedServers()), QSet<QUuid>{serverA});
    EXPECT_TRUE(model.preferencesService().notifyOnSessionReady().get());
    EXPECT_EQ(model.steering().steeringModelName().get(), "pelicarte_steering");
    EXPECT_TRUE(model.steering().steeringEscalationEnabled().get());
    EXPECT_TRUE(model.sessionViewingService().persistedSessionViewModes().isEmpty());
    EXPECT_FALSE(model.cloudBackup().lastCloudSyncAt().get());
    EXPECT_EQ(model.preferences().focusStreak().get(), 0);
    EXPECT_FALSE(model.preferencesService().defaultToBriefView().get());
    EXPECT_EQ(model.preferences().terminalLaunchers().get().size(), 5);

    // No connectivity trigger is installed; the observers are, the live-debug session with them.
    Q_EMIT fixture.recoveryTriggers->applicationActivated();
    Q_EMIT fixture.recoveryTriggers->machineWoke();
    Q_EMIT fixture.recoveryTriggers->networkPathChanged(false);
    Q_EMIT fixture.recoveryTriggers->networkPathChanged(true);
    ManualSleeper::drain();
    EXPECT_EQ(model.serverConnectionsService().connectivityRecoveryTick().get(), 0);
    // Compares addresses: the model has to use the very session object that the fixture supplied,
    // not one of its own.
    EXPECT_EQ(&model.liveDebugSupport().liveDebug(), fixture.liveDebug);
    // Steering learns of the sign-in by observing the gateway, so the key turning up shows that
    // this observer is installed in an ephemeral run too.
    fixture.gateway.signIn();
    ManualSleeper::drain();
    EXPECT_TRUE(model.steering().hasSteeringAPIKey().get());

    // Only the theme and hidden servers are written in an ephemeral run.
    const QStringList before = keysOf(*fixture.writtenStandard());
    // The model holds true and a list of five at this point, so both calls are real changes and
    // not equal writes that would be skipped anyway.
    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionReady, false);
    model.preferencesAsking().replaceTerminalLaunchers({});
    EXPECT_EQ(keysOf(*fixture.writtenStandard()), before);
    // This key marks the one-time switch-off of defaultToBriefView as done. An ephemeral launch
    // must not leave it behind, or the next ordinary launch would skip that step.
    EXPECT_FALSE(
        fixture.writtenStandard()->contains("pelicarte.readingDefaultDisabledUntilFast.v1"));
    model.preferencesService().setTerminalTheme(TerminalTheme::light);
    model.savedServersService().setServerHidden(serverA, false);
    const auto written = fixture.writtenStandard();
    EXPECT_EQ(written->value("pelicarte.terminalTheme").toString(), "light");
    EXPECT_EQ(written->value("pelicarte.hiddenServerIds").toStringList(), QStringList());
}

// The marker key is absent at first, so the stored true is overridden with false and the marker is
// written. At the second launch the marker is there and a stored true is left alone.
TEST(AppModelPreferences, FirstLaunchTurnsTheReadableDefaultOffOnceAndWritesBothKeys) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) { s.setValue("pelicarte.defaultToBriefView", true); });
    EXPECT_FALSE(fixture.make().preferencesService().defaultToBriefView().get());
    // The file is checked as well as the getter, since the switch-off has to last beyond this
    // model.
    auto written = fixture.writtenStandard();
    EXPECT_EQ(written->value("pelicarte.defaultToBriefView").toBool(), false);
    EXPECT_EQ(written->value("pelicarte.readingDefaultDisabledUntilFast.v1").toBool(), true);

    // The next launch honours the user's choice.
    fixture.dependencies.standardDefaults->set("pelicarte.defaultToBriefView", true);
    EXPECT_TRUE(fixture.make().preferencesService().defaultToBriefView().get());
}

TEST(AppModelPreferences, StoredValuesReadBackFromTheIniFileAsStored) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) {
        // With the marker present this does not count as a first launch, so the one-time step has
        // nothing to write.
        s.setValue("pelicarte.readingDefaultDisabledUntilFast.v1", true);
        s.setValue("pelicarte.notifyOnSessionReady", false);
        s.setValue("pelicarte.autoFileSessionsEnabled", true);
        s.setValue("pelicarte.hiddenServerIds",
                   QStringList{serverA.toString(QUuid::WithoutBraces)});
        s.setValue("pelicarte.terminalThemeOverrides", QVariantMap{{"pane", "sky"}, {"other", 3}});
        // Entries are judged one at a time here, unlike the theme overrides above: "sideways"
        // names no view mode and is dropped, while "a" and "b" are kept.
        s.setValue("pelicarte.sessionViewModes",
                   QVariantMap{{"a", "reading"}, {"b", "terminal"}, {"c", "sideways"}});
        s.setValue("pelicarte.terminalTheme", "no-such-theme");
        s.setValue("pelicarte.steeringModelName", "");
        s.setValue("pelicarte.dictationSilenceTimeoutMinutes", 0);
        // Zero stands for never synced and reads back as no date, not as the first moment of 1970.
        s.setValue("pelicarte.cloudSyncAt", 0);
    });
    const AppModel& model = fixture.make();

    EXPECT_FALSE(
        model.preferences().switchValue(PreferencesReading::Switch::notifyOnSessionReady).get());
    EXPECT_TRUE(
        model.preferences().switchValue(PreferencesReading::Switch::autoFileSessionsEnabled).get());
    EXPECT_EQ(hiddenServers(model.savedServers()), QSet<QUuid>{serverA});
    // One value that is not text makes the whole dictionary count as absent.
    EXPECT_TRUE(model.preferences().terminalThemeOverrides().get().isEmpty());
    EXPECT_EQ(model.sessionViewing().persistedSessionViewModes(),
              (QHash<QString, SessionViewMode>{{"a", SessionViewMode::reading},
                                               {"b", SessionViewMode::terminal}}));
    // A theme name that is not known falls back to light.
    EXPECT_EQ(model.preferences().terminalTheme().get(), TerminalTheme::light);
    EXPECT_EQ(model.steering().steeringModelName().get(), "pelicarte_steering");
    EXPECT_EQ(model.preferences().dictationSilenceTimeoutMinutes().get(), 0); // no range check
    EXPECT_EQ(model.preferences().focusStreak().get(), 0);
    EXPECT_EQ(model.cloudBackup().lastCloudSyncAt().get(), std::nullopt);
    // Reading a missing value yields its default without storing it, so the key stays absent.
    EXPECT_FALSE(fixture.writtenStandard()->contains("pelicarte.focusStreak"));
}

TEST(AppModelPreferences, ObserversWriteOnlyRealChanges) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) {
        s.setValue("pelicarte.readingDefaultDisabledUntilFast.v1", true);
        s.setValue("pelicarte.cloudSyncAt", 1'700'000'000.5);
    });
    AppModel& model = fixture.make();
    // The store holds seconds with a fraction and the model a date in milliseconds: 1700000000.5 s
    // becomes 1700000000500 ms, so the half second must survive.
    EXPECT_EQ(model.cloudBackup().lastCloudSyncAt().get(),
              QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC));
    // Taken after make(), so keys that the launch itself writes are already in it and only the
    // calls below can change the list.
    const QStringList before = keysOf(*fixture.writtenStandard());

    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionReady,
                                        true);    // already true
    model.preferencesAsking().resetFocusStreak(); // already none
    model.workspaceListService().setActiveWorkspace(std::nullopt);
    model.savedServersService().setServerHidden(serverA, false); // not hidden
    EXPECT_EQ(keysOf(*fixture.writtenStandard()), before);

    model.preferencesAsking().setSwitch(Preferences::Switch::notifyOnSessionReady, false);
    // Each call adds one to a streak that starts at 0, so four calls store 4.
    for (int handled = 0; handled < 4; ++handled)
        model.preferencesAsking().extendFocusStreak();
    model.preferencesAsking().setSwitch(Preferences::Switch::hideContentWhileWorking, true);
    model.workspaceListService().setActiveWorkspace(serverA);
    model.savedServersService().setServerHidden(serverA, true);
    auto written = fixture.writtenStandard();
    EXPECT_FALSE(written->value("pelicarte.notifyOnSessionReady").toBool());
    EXPECT_EQ(written->value("pelicarte.focusStreak").toInt(), 4);
    EXPECT_TRUE(written->value("pelicarte.hideContentWhileWorking").toBool());
    // Ids are written in upper case and without braces, here and in the hidden list.
    EXPECT_EQ(written->value("pelicarte.activeWorkspaceId").toString(),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0");
    EXPECT_EQ(written->value("pelicarte.hiddenServerIds").toStringList(),
              QStringList{"12345678-9ABC-DEF0-1234-56789ABCDEF0"});

    // Hiding again writes nothing; clearing the workspace removes its key.
    fixture.dependencies.standardDefaults->remove("pelicarte.hiddenServerIds");
    // The key was removed directly in the store, so the service still holds serverA as hidden.
    // Hiding it again changes nothing in memory, and the missing key shows that no write followed.
    model.savedServersService().setServerHidden(serverA, true);
    model.workspaceListService().setActiveWorkspace(std::nullopt);
    written = fixture.writtenStandard();
    EXPECT_FALSE(written->contains("pelicarte.hiddenServerIds"));
    EXPECT_FALSE(written->contains("pelicarte.activeWorkspaceId"));
}

} // namespace app_model_preferences_test
