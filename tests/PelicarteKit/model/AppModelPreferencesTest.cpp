/*
 * Builds models over seeded settings and checks what they read, which defaults replace absent or
 * unusable values, and which keys they write back. Seeding comes before make(), because the values
 * are read as the model is built; another make() on the same fixture acts as the next launch.
 * Tests then change observable values on the model and look at the result through
 * writtenStandard(). The launcher tests follow the list of terminal commands from built-in, saved
 * or older settings to the default command, partly by calling the resolution function without a
 * model.
 */
#include "ManualSleeper.h"
#include "ModelAnnouncements.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/DefaultsStore.h"
#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/LiveDebugSessioning.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/WorkspaceList.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "support/model/AppModelFixture.h"
#include "support/model/FakeLiveDebugSession.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::hiddenServers;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::ModelAnnouncements;

namespace app_model_preferences_test {

// QUuid::toString gives lower case, so the seeds made from this id hold lower-case text, while the
// stored values are expected in upper case. Reading must therefore accept either case.
const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));

// Sorting makes two key lists comparable whatever order the store returns. Only names are
// compared, so this shows keys that appear or vanish, not a changed value under an existing key.
QStringList keysOf(const QSettings& settings) {
    QStringList keys = settings.allKeys();
    keys.sort();
    return keys;
}

TEST(AppModelPreferences, EphemeralConstructionReadsOnlyThemeOverridesAndHiddenServers) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) {
        s.setValue("pelicarte.terminalTheme", "dark");
        s.setValue("pelicarte.terminalThemeOverrides", QVariantMap{{"pane", "sky"}});
        s.setValue("pelicarte.hiddenServerIds",
                   QStringList{serverA.toString(QUuid::WithoutBraces)});
        // These keys must be ignored in an ephemeral run. False, "other" and 7 all differ from the
        // defaults, so finding true, "pelicarte_steering" and 0 below shows that the seeds were
        // not read.
        s.setValue("pelicarte.notifyOnSessionReady", false);
        s.setValue("pelicarte.steeringModelName", "other");
        s.setValue("pelicarte.focusStreak", 7);
        s.setValue("pelicarte.defaultToBriefView", true);
        s.setValue("pelicarte.terminalLaunchers", QByteArray("[]"));
    });
    fixture.dependencies.storageIsEphemeral = true;
    AppModel& model = fixture.make();

    EXPECT_EQ(model.preferences().terminalTheme.get(), TerminalTheme::dark);
    EXPECT_EQ(model.preferences().terminalThemeOverrides.get().value("pane"), TerminalTheme::sky);
    EXPECT_EQ(hiddenServers(model.savedServers()), QSet<QUuid>{serverA});
    EXPECT_TRUE(model.preferences().notifyOnSessionReady.get());
    EXPECT_EQ(model.steering().steeringModelName.get(), "pelicarte_steering");
    EXPECT_EQ(model.preferences().focusStreak.get(), 0);
    EXPECT_FALSE(model.preferences().defaultToBriefView.get());
    EXPECT_EQ(model.preferences().terminalLaunchers.get().size(), 5);

    // No connectivity trigger is installed; the observers are, the live-debug session with them.
    Q_EMIT fixture.recoveryTriggers->applicationActivated();
    Q_EMIT fixture.recoveryTriggers->machineWoke();
    Q_EMIT fixture.recoveryTriggers->networkPathChanged(false);
    Q_EMIT fixture.recoveryTriggers->networkPathChanged(true);
    // Draining lets queued work run first; otherwise a tick of 0 could just mean that the recovery
    // had not been handled yet. Losing and regaining the network path is included among the
    // triggers.
    ManualSleeper::drain();
    EXPECT_EQ(model.serverConnections().connectivityRecoveryTick().get(), 0);
    EXPECT_EQ(&model.liveDebugSupport().liveDebug(), fixture.liveDebug);
    // The key is set after construction, so the steering flag can only become true through an
    // observer that the model installed on the gateway session.
    fixture.dependencies.gatewaySession->apiKey.set(QStringLiteral("key"));
    ManualSleeper::drain();
    EXPECT_TRUE(model.steering().hasSteeringAPIKey.get());

    // Only the theme and hidden servers are written in an ephemeral run.
    const QStringList before = keysOf(*fixture.writtenStandard());
    model.preferences().notifyOnSessionReady.set(false);
    model.preferences().terminalLaunchers.set({});
    EXPECT_EQ(keysOf(*fixture.writtenStandard()), before);
    // This key marks that the first-launch change of the brief view has been made. Its absence
    // shows that an ephemeral run leaves that step unrecorded, so a later normal launch can still
    // perform it.
    EXPECT_FALSE(
        fixture.writtenStandard()->contains("pelicarte.readingDefaultDisabledUntilFast.v1"));
    model.preferences().terminalTheme.set(TerminalTheme::light);
    // The only hidden server becomes visible, so the list written is empty.
    model.savedServers().setServerHidden(serverA, false);
    const auto written = fixture.writtenStandard();
    EXPECT_EQ(written->value("pelicarte.terminalTheme").toString(), "light");
    EXPECT_EQ(written->value("pelicarte.hiddenServerIds").toStringList(), QStringList());
}

TEST(AppModelPreferences, FirstLaunchTurnsTheReadableDefaultOffOnceAndWritesBothKeys) {
    AppModelFixture fixture;
    // The stored true comes without the marker key, which is what makes this count as a first
    // launch: the value is overridden with false and the marker is written beside it.
    fixture.seedStandard([](QSettings& s) { s.setValue("pelicarte.defaultToBriefView", true); });
    EXPECT_FALSE(fixture.make().preferences().defaultToBriefView.get());
    auto written = fixture.writtenStandard();
    EXPECT_EQ(written->value("pelicarte.defaultToBriefView").toBool(), false);
    EXPECT_EQ(written->value("pelicarte.readingDefaultDisabledUntilFast.v1").toBool(), true);

    // The next launch honours the user's choice.
    fixture.dependencies.standardDefaults->set("pelicarte.defaultToBriefView", true);
    // The marker from the first make() is still in the store, so the second model takes the stored
    // true as it is. Without the marker the user's choice would be switched off again at each
    // launch.
    EXPECT_TRUE(fixture.make().preferences().defaultToBriefView.get());
}

TEST(AppModelPreferences, StoredValuesReadBackFromTheIniFileAsStored) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) {
        // With the marker present this is treated as a later launch, so the first-launch step
        // stays out of the way.
        s.setValue("pelicarte.readingDefaultDisabledUntilFast.v1", true);
        s.setValue("pelicarte.notifyOnSessionReady", false);
        s.setValue("pelicarte.autoFileSessionsEnabled", true);
        s.setValue("pelicarte.hiddenServerIds",
                   QStringList{serverA.toString(QUuid::WithoutBraces)});
        s.setValue("pelicarte.terminalThemeOverrides", QVariantMap{{"pane", "sky"}, {"other", 3}});
        s.setValue("pelicarte.sessionViewModes",
                   QVariantMap{{"a", "reading"}, {"b", "terminal"}, {"c", "sideways"}});
        s.setValue("pelicarte.terminalTheme", "no-such-theme");
        s.setValue("pelicarte.steeringModelName", "");
        s.setValue("pelicarte.dictationSilenceTimeoutMinutes", 0);
        s.setValue("pelicarte.cloudSyncAt", 0);
    });
    const AppModel& model = fixture.make();

    EXPECT_FALSE(model.preferences().notifyOnSessionReady.get());
    EXPECT_TRUE(model.preferences().autoFileSessionsEnabled.get());
    EXPECT_EQ(hiddenServers(model.savedServers()), QSet<QUuid>{serverA});
    // One value that is not text makes the whole dictionary count as absent.
    EXPECT_TRUE(model.preferences().terminalThemeOverrides.get().isEmpty());
    // View modes are filtered entry by entry, unlike the theme overrides above: "sideways" names
    // no mode, so "c" is dropped while "a" and "b" survive.
    EXPECT_EQ(model.sessionViewing().persistedSessionViewModes(),
              (QHash<QString, SessionViewMode>{{"a", SessionViewMode::reading},
                                               {"b", SessionViewMode::terminal}}));
    // A theme name that is not known falls back to light, and an empty steering model name counts
    // as absent, so the default name is used.
    EXPECT_EQ(model.preferences().terminalTheme.get(), TerminalTheme::light);
    EXPECT_EQ(model.steering().steeringModelName.get(), "pelicarte_steering");
    EXPECT_EQ(model.preferences().dictationSilenceTimeoutMinutes.get(), 0); // no range check
    EXPECT_EQ(model.preferences().focusStreak.get(), 0);
    // A stored time of 0 means that no sync has happened; it must not turn into a date in 1970.
    EXPECT_EQ(model.account().lastCloudSyncAt.get(), std::nullopt);
    // Falling back to a default does not store it: the streak reads as 0 but its key stays absent.
    EXPECT_FALSE(fixture.writtenStandard()->contains("pelicarte.focusStreak"));
}

TEST(AppModelPreferences, ObserversWriteOnlyRealChanges) {
    AppModelFixture fixture;
    fixture.seedStandard([](QSettings& s) {
        s.setValue("pelicarte.readingDefaultDisabledUntilFast.v1", true);
        // The time is stored as seconds since the epoch with a fraction. 1,700,000,000.5 s has to
        // come back as 1,700,000,000,500 ms, so the half second must survive the conversion.
        s.setValue("pelicarte.cloudSyncAt", 1'700'000'000.5);
    });
    AppModel& model = fixture.make();
    EXPECT_EQ(model.account().lastCloudSyncAt.get(),
              QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, Qt::UTC));
    // Taken after construction, so whatever the launch itself wrote is already in the list and
    // only later writes can make a difference.
    const QStringList before = keysOf(*fixture.writtenStandard());

    // The four calls here set what the model already holds: true, 0, no workspace and a visible
    // server. None of these keys is stored yet, so a needless write would add a name to the list.
    model.preferences().notifyOnSessionReady.set(true); // already true
    model.preferences().focusStreak.set(0);
    model.workspaceList().activeWorkspaceId.set(std::nullopt);
    model.savedServers().setServerHidden(serverA, false); // not hidden
    EXPECT_EQ(keysOf(*fixture.writtenStandard()), before);

    // Now the same values really change, along with one more preference, and each change has to
    // reach the store.
    model.preferences().notifyOnSessionReady.set(false);
    model.preferences().focusStreak.set(4);
    model.preferences().hideContentWhileWorking.set(true);
    model.workspaceList().activeWorkspaceId.set(serverA);
    model.savedServers().setServerHidden(serverA, true);
    auto written = fixture.writtenStandard();
    EXPECT_FALSE(written->value("pelicarte.notifyOnSessionReady").toBool());
    EXPECT_EQ(written->value("pelicarte.focusStreak").toInt(), 4);
    EXPECT_TRUE(written->value("pelicarte.hideContentWhileWorking").toBool());
    // Ids are stored without braces and in upper case, both as a single value and inside the
    // hidden list.
    EXPECT_EQ(written->value("pelicarte.activeWorkspaceId").toString(),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0");
    EXPECT_EQ(written->value("pelicarte.hiddenServerIds").toStringList(),
              QStringList{"12345678-9ABC-DEF0-1234-56789ABCDEF0"});

    // Hiding again writes nothing; clearing the workspace removes its key.
    fixture.dependencies.standardDefaults->remove("pelicarte.hiddenServerIds");
    // The key was removed behind the model's back, while the model still holds the server as
    // hidden. If this call wrote the list again, the key would reappear and the check below would
    // fail.
    model.savedServers().setServerHidden(serverA, true);
    // An empty workspace choice is expressed by having no key at all, not by storing an empty
    // text.
    model.workspaceList().activeWorkspaceId.set(std::nullopt);
    written = fixture.writtenStandard();
    EXPECT_FALSE(written->contains("pelicarte.hiddenServerIds"));
    EXPECT_FALSE(written->contains("pelicarte.activeWorkspaceId"));
}

TEST(AppModelPreferences, ThemeOverridesChangeOnlyWhenTheyDiffer) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    int writes = 0;
    // The observer counts changes to the whole dictionary. One is expected after three calls:
    // clearing an override that does not exist and setting mint a second time must both stay
    // silent.
    model.preferences().terminalThemeOverrides.observe([&](const auto&) { ++writes; });

    model.preferences().setTerminalThemeOverride(std::nullopt, "pane"); // nothing to clear
    EXPECT_FALSE(fixture.writtenStandard()->contains("pelicarte.terminalThemeOverrides"));
    model.preferences().setTerminalThemeOverride(TerminalTheme::mint, "pane");
    model.preferences().setTerminalThemeOverride(TerminalTheme::mint, "pane"); // the same again
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(model.preferences().effectiveTerminalTheme("pane"), TerminalTheme::mint);
    model.preferences().terminalTheme.set(TerminalTheme::dark);
    // "elsewhere" has no override of its own, so it follows the general theme, which has just
    // become dark.
    EXPECT_EQ(model.preferences().effectiveTerminalTheme("elsewhere"), TerminalTheme::dark);

    model.preferences().setTerminalThemeOverride(std::nullopt, "pane");
    const auto written = fixture.writtenStandard();
    // Clearing the last override leaves an empty dictionary under the key. The key has to be
    // checked first, because a missing value would also convert to an empty map and the next line
    // would pass without it.
    ASSERT_TRUE(written->contains("pelicarte.terminalThemeOverrides"));
    EXPECT_TRUE(written->value("pelicarte.terminalThemeOverrides").toMap().isEmpty());
}

TEST(AppModelLaunchers, FreshInstallStoresTheFiveBuiltInLaunchers) {
    AppModelFixture fixture;
    const AppModel& model = fixture.make();
    const auto written = fixture.writtenStandard();
    const QJsonArray stored =
        QJsonDocument::fromJson(written->value("pelicarte.terminalLaunchers").toByteArray())
            .array();
    // The launchers are stored as one JSON array in a byte value. The size is asserted before the
    // commands are collected, so a wrong count is reported by itself.
    ASSERT_EQ(stored.size(), 5);
    QStringList commands;
    for (const QJsonValue& launcher : stored)
        commands.append(launcher.toObject().value("command").toString());
    EXPECT_EQ(commands, (QStringList{"claude", "codex", "gemini", "qwen", "grok"}));
    // The stored default must be the id of the first launcher held in memory. This ties the two
    // keys together: if the list and the default were written from different sets of ids, the
    // default would name nothing after a restart.
    EXPECT_EQ(written->value("pelicarte.defaultLauncherId").toString(),
              json::uuidText(model.preferences().terminalLaunchers.get().first().id));
    EXPECT_EQ(model.preferences().defaultNewTerminalCommand(), "claude");
}

TEST(AppModelLaunchers, LegacyCommandsMigrateOnceAndStayUntouched) {
    AppModelFixture fixture;
    // Five older commands become two launchers. " kc next " is trimmed and comes first; of the
    // alternates, "kc next" repeats it, the empty one is skipped, and the second "codex
    // --full-auto" is a duplicate.
    fixture.seedStandard([](QSettings& s) {
        s.setValue("pelicarte.defaultNewTerminalCommand", " kc next ");
        s.setValue("pelicarte.alternateNewTerminalCommands",
                   QStringList{"codex --full-auto", "kc next", "", "codex --full-auto"});
    });
    const AppModel& model = fixture.make();
    const QList<TerminalLauncher>& launchers = model.preferences().terminalLaunchers.get();
    ASSERT_EQ(launchers.size(), 2);
    // The primary is labelled Claude although its command is "kc next", while the alternate's
    // label fits the program that its command starts with.
    EXPECT_EQ(launchers[0].label, "Claude");
    EXPECT_EQ(launchers[0].command, "kc next");
    EXPECT_EQ(launchers[1].label, "Codex");
    EXPECT_EQ(launchers[1].command, "codex --full-auto");
    EXPECT_EQ(model.preferences().defaultLauncherId.get(), launchers[0].id);
    const auto written = fixture.writtenStandard();
    // Once these two keys exist, later launches resolve from them, since a saved list takes
    // precedence over the older commands.
    EXPECT_TRUE(written->contains("pelicarte.terminalLaunchers"));
    EXPECT_TRUE(written->contains("pelicarte.defaultLauncherId"));
    // The old value keeps its surrounding spaces: migration reads the older keys and does not tidy
    // them.
    EXPECT_EQ(written->value("pelicarte.defaultNewTerminalCommand").toString(), " kc next ");
}

TEST(AppModelLaunchers, ResolutionAtLaunch) {
    // The ids are random, so the expected results below are taken from this list and never written
    // out. The launchers go through toJson() to give the bytes a saved list would have.
    const QList<TerminalLauncher> saved{{QUuid::createUuid(), "Mine", "mine"},
                                        {QUuid::createUuid(), "Yours", "yours"}};
    QJsonArray array;
    for (const TerminalLauncher& launcher : saved)
        array.append(launcher.toJson());
    const QByteArray data = QJsonDocument(array).toJson();
    using Saved = Preferences::SavedLauncherSettings;

    // A saved list wins; its default must name one of its launchers.
    auto resolved = Preferences::resolveLaunchersAtLaunch(
        Saved{data, json::uuidText(saved[1].id), "old", QStringList{"older"}});
    // "old" and "older" are passed as well and must leave no trace, since the older commands count
    // only when there is no usable saved list.
    EXPECT_EQ(resolved.launchers, saved);
    EXPECT_EQ(resolved.defaultId, saved[1].id);
    for (const QString& unknown : {json::uuidText(QUuid::createUuid()), QString("not a uuid")})
        EXPECT_EQ(Preferences::resolveLaunchersAtLaunch(Saved{data, unknown, {}, {}}).defaultId,
                  saved[0].id);

    // A corrupt or empty saved list counts as none.
    for (const QByteArray& unusable : {QByteArray("{corrupt"), QByteArray("[]")}) {
        // No older commands are given either, so resolution goes on to the last resort, the five
        // built-in launchers, with the first as default.
        resolved = Preferences::resolveLaunchersAtLaunch(Saved{unusable, {}, {}, {}});
        EXPECT_EQ(resolved.launchers.size(), 5);
        EXPECT_EQ(resolved.defaultId, resolved.launchers.first().id);
    }
    // Only alternates: the primary runs "kc next".
    resolved = Preferences::resolveLaunchersAtLaunch(Saved{{}, {}, {}, QStringList{"gemini"}});
    // The missing primary is still given a place at the front, so one alternate makes two
    // launchers rather than one.
    ASSERT_EQ(resolved.launchers.size(), 2);
    EXPECT_EQ(resolved.launchers[0].command, "kc next");
    EXPECT_EQ(resolved.launchers[1].label, "Gemini");
}

TEST(AppModelLaunchers, SettingTheDefaultCommand) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const ModelAnnouncements announcements(model);

    // Trimmed, this is "claude", which is already the command of the default launcher. Nothing may
    // be announced, so the trimming has to come before the comparison.
    model.preferences().setDefaultNewTerminalCommand("  claude \n");
    EXPECT_EQ(announcements.count, 0);
    // A default id naming no launcher falls back to the first.
    model.preferences().defaultLauncherId.set(QUuid::createUuid());
    model.preferences().setDefaultNewTerminalCommand(" claude --resume ");
    // The edit changes the command of the first launcher in place and leaves its label alone.
    EXPECT_EQ(model.preferences().terminalLaunchers.get().first().command, "claude --resume");
    EXPECT_EQ(model.preferences().terminalLaunchers.get().first().label, "Claude");

    // An empty list set at run time stays empty. The built-in launchers return only when an empty
    // list is met at launch, so the default command is an empty text here.
    model.preferences().terminalLaunchers.set({});
    EXPECT_EQ(model.preferences().defaultNewTerminalCommand(), "");
    // With no launcher to edit, one is created with the label Claude whatever the command is. It
    // must also become the default, because the id held until now names no launcher in the list.
    model.preferences().setDefaultNewTerminalCommand("kx");
    ASSERT_EQ(model.preferences().terminalLaunchers.get().size(), 1);
    EXPECT_EQ(model.preferences().terminalLaunchers.get().first().label, "Claude");
    EXPECT_EQ(model.preferences().defaultLauncherId.get(),
              model.preferences().terminalLaunchers.get().first().id);
    EXPECT_EQ(model.preferences().defaultNewTerminalCommand(), "kx");
}

} // namespace app_model_preferences_test
