/*
 * Exercises Preferences and LaunchersAtLaunch without the rest of the app, over three INI-backed
 * stores in a temporary folder. PreferencesRig keeps the stores alive while make() replaces the
 * Preferences object, so a value set on one object and found on the next has gone through a store.
 * A reference returned by make() is valid only until the next make(); after that the tests go
 * through rig.preferences. Launcher tests also cover how the list is settled at launch from saved
 * data, older command keys or the built-in five.
 */
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/LaunchersAtLaunch.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace preferences_test {

using Switch = Preferences::Switch;

// The preferences alone, over defaults domains in INI files: the standard one, the theme's and
// the preference domain. Each make() is the next launch over the same domains.
struct PreferencesRig {
    // The choice holds for the life of the rig, so each launch over its stores is of the same
    // kind.
    explicit PreferencesRig(bool storageIsEphemeral = false) : ephemeral(storageIsEphemeral) {}

    // The old object is destroyed before the new one is built; plain assignment would build the
    // new one first and have both alive over the same stores for a moment. Values are loaded by
    // loadStored(), not by the constructor alone, so it has to run before the object is handed
    // out.
    Preferences& make() {
        preferences.reset();
        preferences = std::make_unique<Preferences>(
            Preferences::Stores{.standard = standard, .theme = theme, .preference = preference},
            ephemeral, &owner);
        preferences->loadStored();
        return *preferences;
    }

    // Members are built in the order they are declared, so the folder has to come before the
    // stores that take their paths from it. Destruction runs the other way, and the folder is
    // removed last.
    QTemporaryDir folder;
    const bool ephemeral;
    std::shared_ptr<DefaultsStore> standard =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("standard.ini")));
    std::shared_ptr<DefaultsStore> theme =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("theme.ini")));
    std::shared_ptr<DefaultsStore> preference =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("preference.ini")));
    // Declared before preferences, so it still exists when they are destroyed.
    QObject owner;
    std::unique_ptr<Preferences> preferences;
};

// Puts the common prefix before a bare name: "focusStreak" becomes "pelicarte.focusStreak".
QString keyOf(const char* name) {
    return QStringLiteral("pelicarte.") + QLatin1String(name);
}

// One row of the table below: a switch, the key name it must be stored under, without the prefix,
// and its value when nothing is stored.
struct SwitchCase {
    Switch which;
    const char* name;
    bool byDefault;
};

// The expected keys are spelled out and not taken from Preferences, so a renamed key fails the
// test instead of silently losing stored choices. A switch is covered only if it has a row here.
const SwitchCase switches[] = {
    {Switch::autoFileSessionsEnabled, "autoFileSessionsEnabled", false},
    {Switch::autoNameUnnamedSessionsEnabled, "autoNameUnnamedSessionsEnabled", true},
    {Switch::notifyOnSessionReady, "notifyOnSessionReady", true},
    {Switch::notifyOnSessionStuck, "notifyOnSessionStuck", true},
    {Switch::notifyOnSessionExited, "notifyOnSessionExited", true},
    {Switch::notifyOnSessionQuestion, "notifyOnSessionQuestion", true},
    {Switch::autoResumeExitedAgents, "autoResumeExitedAgents", false},
    {Switch::notifyOnDoSomethingForMe, "notifyOnDoSomethingForMe", true},
    {Switch::defaultToBriefView, "defaultToBriefView", false},
    {Switch::hideContentWhileWorking, "hideContentWhileWorking", false},
    {Switch::preferCloudDictation, "preferCloudDictation", true},
    {Switch::showAllUsersSessions, "showAllUsersSessions", false},
    {Switch::focusStreakResetsOnClose, "focusStreakResetsOnClose", false},
};

// Each row checks the default, flips it, finds the stored value in the right domain and reads it
// back at another launch. For defaultToBriefView this works because earlier launches on the same
// rig have already spent its one-time switch-off.
TEST(Preferences, EachSwitchIsStoredUnderItsOwnKeyAndReadBackAtTheNextLaunch) {
    PreferencesRig rig;
    for (const SwitchCase& c : switches) {
        // Adds the switch's name to a failure, which would otherwise point at the same line for
        // every row.
        SCOPED_TRACE(c.name);
        Preferences& preferences = rig.make();
        EXPECT_EQ(preferences.switchValue(c.which).get(), c.byDefault);
        preferences.setSwitch(c.which, !c.byDefault);
        // hideContentWhileWorking lives in the preference domain, every other in the standard.
        const bool inPreferenceDomain = c.which == Switch::hideContentWhileWorking;
        DefaultsStore& home = inPreferenceDomain ? *rig.preference : *rig.standard;
        DefaultsStore& other = inPreferenceDomain ? *rig.standard : *rig.preference;
        // Presence is checked apart from the value, so that the comparison below is known to read
        // a stored entry.
        ASSERT_TRUE(home.contains(keyOf(c.name)));
        EXPECT_EQ(home.boolValue(keyOf(c.name)), !c.byDefault);
        EXPECT_FALSE(other.contains(keyOf(c.name)));
        EXPECT_EQ(rig.make().switchValue(c.which).get(), !c.byDefault);
        // The make() above destroyed the object behind the local reference, so this goes through
        // the rig. It puts the default back before the next row.
        rig.preferences->setSwitch(c.which, c.byDefault);
    }
}

// First come two writes equal to the current values, which must add no key, then real changes that
// the next launch has to find.
TEST(Preferences, ValuesAreWrittenWhenTheyChangeAndReadBack) {
    PreferencesRig rig;
    Preferences& first = rig.make();
    const QStringList before = rig.standard->settings().allKeys();
    first.resetFocusStreak();
    first.setDictationSilenceTimeoutMinutes(Preferences::defaultDictationSilenceTimeoutMinutes);
    EXPECT_EQ(rig.standard->settings().allKeys(), before) << "an equal write stores nothing";

    first.setTerminalTheme(TerminalTheme::mint);
    // A negative number of minutes is stored and read back as it is; only the conversion to
    // seconds limits it, so -3 gives 0.0 below.
    first.setDictationSilenceTimeoutMinutes(-3);
    first.extendFocusStreak();
    first.extendFocusStreak();
    const TerminalLauncher mine{QUuid::createUuid(), QStringLiteral("Mine"), QStringLiteral("m")};
    first.replaceTerminalLaunchers({mine});
    // The list is replaced first, so that the chosen id names a launcher that is in it.
    first.chooseDefaultLauncher(mine.id);
    EXPECT_EQ(rig.theme->string(keyOf("terminalTheme")),
              TerminalThemes::storedValue(TerminalTheme::mint));
    // The theme has a store of its own and must not turn up in the standard one as well.
    EXPECT_FALSE(rig.standard->contains(keyOf("terminalTheme")));

    // From here on the reference named first is dangling, as make() has destroyed its object.
    const Preferences& next = rig.make();
    EXPECT_EQ(next.terminalTheme().get(), TerminalTheme::mint);
    EXPECT_EQ(next.dictationSilenceTimeoutMinutes().get(), -3);
    EXPECT_EQ(next.dictationSilenceTimeoutSeconds(), 0.0);
    EXPECT_EQ(next.focusStreak().get(), 2);
    EXPECT_EQ(next.terminalLaunchers().get(), QList<TerminalLauncher>{mine});
    EXPECT_EQ(next.defaultLauncherId().get(), mine.id);

    // No default launcher removes its key.
    rig.preferences->chooseDefaultLauncher(std::nullopt);
    EXPECT_FALSE(rig.standard->contains(QString::fromLatin1(Preferences::defaultLauncherKey)));
}

// The stores are filled before make(), so the launch has the chance to read each value. The theme
// and its override must come through; the three values in the standard store must not.
TEST(Preferences, AnEphemeralRunReadsAndWritesOnlyTheThemes) {
    PreferencesRig rig(true);
    rig.theme->set(keyOf("terminalTheme"), QStringLiteral("dark"));
    rig.theme->set(keyOf("terminalThemeOverrides"), QVariantMap{{"pane", "sky"}});
    rig.standard->set(keyOf("notifyOnSessionReady"), false);
    rig.standard->set(keyOf("focusStreak"), 7);
    rig.standard->set(keyOf("defaultToBriefView"), true);
    Preferences& preferences = rig.make();
    EXPECT_EQ(preferences.terminalTheme().get(), TerminalTheme::dark);
    // The override for "pane" wins over the general theme, so this is sky although the theme is
    // dark.
    EXPECT_EQ(preferences.effectiveTerminalTheme("pane"), TerminalTheme::sky);
    EXPECT_TRUE(preferences.notifyOnSessionReady().get());
    EXPECT_EQ(preferences.focusStreak().get(), 0);
    EXPECT_FALSE(preferences.defaultToBriefView().get());
    EXPECT_EQ(preferences.terminalLaunchers().get().size(), 5);

    const QStringList before = rig.standard->settings().allKeys();
    preferences.setSwitch(Switch::notifyOnSessionReady, false);
    preferences.extendFocusStreak();
    // No terminalLaunchers key was seeded, and the ephemeral launch wrote none, so storing the
    // list would add a name to the snapshot.
    preferences.replaceTerminalLaunchers({});
    EXPECT_EQ(rig.standard->settings().allKeys(), before);
    // Themes are still written in an ephemeral run, and to the theme store as usual.
    preferences.setTerminalTheme(TerminalTheme::light);
    EXPECT_EQ(rig.theme->string(keyOf("terminalTheme")), QStringLiteral("light"));
}

// A stored true is turned off at the first launch, in memory and in the store, and the marker key
// records it. Without the marker the step would repeat at each launch and undo what the user chose
// in between.
TEST(Preferences, TheFirstLaunchTurnsTheReadableDefaultOffOnce) {
    PreferencesRig rig;
    rig.standard->set(keyOf("defaultToBriefView"), true);
    EXPECT_FALSE(rig.make().defaultToBriefView().get());
    EXPECT_FALSE(rig.standard->boolValue(keyOf("defaultToBriefView")));
    EXPECT_TRUE(rig.standard->boolValue(keyOf("readingDefaultDisabledUntilFast.v1")));

    rig.preferences->setSwitch(Switch::defaultToBriefView, true);
    EXPECT_TRUE(rig.make().defaultToBriefView().get()) << "the next launch honours the choice";
}

// Counts what subscribers receive, so a change that leaves the overrides equal is seen to publish
// nothing, not just to store nothing.
TEST(Preferences, ThemeOverridesChangeOnlyWhenTheyDiffer) {
    PreferencesRig rig;
    Preferences& preferences = rig.make();
    QObject following;
    int writes = -1; // the subscription delivers the current value first
    preferences.terminalThemeOverrides().subscribe(&following, [&](const auto&) { ++writes; });

    preferences.setTerminalThemeOverride(std::nullopt, "pane"); // nothing to clear
    EXPECT_FALSE(rig.theme->contains(keyOf("terminalThemeOverrides")));
    preferences.setTerminalThemeOverride(TerminalTheme::mint, "pane");
    preferences.setTerminalThemeOverride(TerminalTheme::mint, "pane"); // the same again
    // The count went from -1 to 0 on subscribing and to 1 with the first mint; the clearing before
    // it and the repeat after it added nothing.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(preferences.effectiveTerminalTheme("pane"), TerminalTheme::mint);
    preferences.setTerminalTheme(TerminalTheme::dark);
    // A name without an override follows the general theme.
    EXPECT_EQ(preferences.effectiveTerminalTheme("elsewhere"), TerminalTheme::dark);
    EXPECT_EQ(rig.make().effectiveTerminalTheme("pane"), TerminalTheme::mint);

    rig.preferences->setTerminalThemeOverride(std::nullopt, "pane");
    // Clearing the last override stores an empty dictionary and keeps the key, unlike the default
    // launcher, whose key is removed. The assertion also stops the test before the result below is
    // dereferenced for a missing key.
    ASSERT_TRUE(rig.theme->contains(keyOf("terminalThemeOverrides")));
    EXPECT_TRUE(rig.theme->dictionary(keyOf("terminalThemeOverrides"))->isEmpty());
}

// Checked in three places: in the run that marks it, in the store, and in a launch that has
// nothing but the store to go by.
TEST(Preferences, WelcomeTourSeenOutlivesTheRun) {
    PreferencesRig rig;
    EXPECT_FALSE(rig.make().hasSeenWelcomeTour());
    rig.preferences->markWelcomeTourSeen();
    EXPECT_TRUE(rig.preferences->hasSeenWelcomeTour());
    EXPECT_TRUE(rig.standard->boolValue(Preferences::welcomeTourSeenKey));
    EXPECT_TRUE(rig.make().hasSeenWelcomeTour()) << "a new run reads it back";
}

// A missing key means on, so only an explicit false turns it off. The same object is asked
// throughout, with no make() in between, which shows that the answer is not cached at launch.
TEST(Preferences, CompactSpecialGroupsUnlessTurnedOffOutside) {
    PreferencesRig rig;
    const Preferences& preferences = rig.make();
    EXPECT_TRUE(preferences.useCompactSpecialGroups());
    rig.standard->set(Preferences::compactSpecialGroupsUserDefaultsKey, false);
    EXPECT_FALSE(preferences.useCompactSpecialGroups());
    // Read afresh each time: removing the key brings the compact bar back.
    rig.standard->remove(Preferences::compactSpecialGroupsUserDefaultsKey);
    EXPECT_TRUE(preferences.useCompactSpecialGroups());
}

// Nothing is stored beforehand, so the launch has to write the list itself and not merely offer it
// in memory.
TEST(PreferencesLaunchers, FreshInstallStoresTheFiveBuiltInLaunchers) {
    PreferencesRig rig;
    const Preferences& preferences = rig.make();
    const QJsonArray stored =
        QJsonDocument::fromJson(*rig.standard->data(keyOf("terminalLaunchers"))).array();
    ASSERT_EQ(stored.size(), 5);
    QStringList commands;
    for (const QJsonValue& launcher : stored)
        commands.append(launcher.toObject().value("command").toString());
    // The order counts, as the first launcher becomes the default: its id is what
    // defaultLauncherId holds, and "claude" is the command a new terminal gets.
    EXPECT_EQ(commands, (QStringList{"claude", "codex", "gemini", "qwen", "grok"}));
    EXPECT_EQ(rig.standard->string(keyOf("defaultLauncherId")),
              json::uuidText(preferences.terminalLaunchers().get().first().id));
    EXPECT_EQ(preferences.defaultNewTerminalCommand(), "claude");
}

// The older keys hold one primary command and a list of alternates. The primary is trimmed and
// becomes the first launcher and the default. Among the alternates, "kc next" repeats the primary
// and the second "codex --full-auto" repeats the first, so only one launcher comes from them, two
// in all.
TEST(PreferencesLaunchers, LegacyCommandsMigrateOnceAndStayUntouched) {
    PreferencesRig rig;
    rig.standard->set(keyOf("defaultNewTerminalCommand"), " kc next ");
    rig.standard->set(keyOf("alternateNewTerminalCommands"),
                      QStringList{"codex --full-auto", "kc next", "", "codex --full-auto"});
    const Preferences& preferences = rig.make();
    // A copy: the next launch below destroys these preferences and the list they publish.
    const QList<TerminalLauncher> launchers = preferences.terminalLaunchers().get();
    ASSERT_EQ(launchers.size(), 2);
    // The label follows from the command: "kc next" is called Claude, and "codex --full-auto" goes
    // by its first word.
    EXPECT_EQ(launchers[0].label, "Claude");
    EXPECT_EQ(launchers[0].command, "kc next");
    EXPECT_EQ(launchers[1].label, "Codex");
    EXPECT_EQ(launchers[1].command, "codex --full-auto");
    EXPECT_EQ(preferences.defaultLauncherId().get(), launchers[0].id);
    EXPECT_TRUE(rig.standard->contains(keyOf("terminalLaunchers")));
    EXPECT_TRUE(rig.standard->contains(keyOf("defaultLauncherId")));
    // The old value keeps its surrounding spaces: migration reads the old keys but does not
    // rewrite them.
    EXPECT_EQ(rig.standard->string(keyOf("defaultNewTerminalCommand")), " kc next ");
    EXPECT_EQ(rig.make().terminalLaunchers().get(), launchers) << "migrated once";
}

// Calls the resolution directly, with no stores. The four parts of Saved are the launcher list as
// JSON, the default id as text, the older primary command and the older alternates; earlier parts
// take precedence over later ones.
TEST(PreferencesLaunchers, ResolutionAtLaunch) {
    const QList<TerminalLauncher> saved{{QUuid::createUuid(), "Mine", "mine"},
                                        {QUuid::createUuid(), "Yours", "yours"}};
    QJsonArray array;
    for (const TerminalLauncher& launcher : saved)
        array.append(launcher.toJson());
    const QByteArray data = QJsonDocument(array).toJson();
    using Saved = LaunchersAtLaunch::Saved;

    // A saved list wins; its default must name one of its launchers.
    auto resolved = LaunchersAtLaunch::resolved(
        Saved{data, json::uuidText(saved[1].id), "old", QStringList{"older"}});
    // The older commands are ignored once a usable list is saved.
    EXPECT_EQ(resolved.launchers, saved);
    EXPECT_EQ(resolved.defaultId, saved[1].id);
    for (const QString& unknown : {json::uuidText(QUuid::createUuid()), QString("not a uuid")})
        EXPECT_EQ(LaunchersAtLaunch::resolved(Saved{data, unknown, {}, {}}).defaultId, saved[0].id);

    // A corrupt or empty saved list counts as none.
    for (const QByteArray& unusable : {QByteArray("{corrupt"), QByteArray("[]")}) {
        // The first input does not parse and the second parses to no launchers; both lead to the
        // built-in five with the first as default.
        resolved = LaunchersAtLaunch::resolved(Saved{unusable, {}, {}, {}});
        EXPECT_EQ(resolved.launchers.size(), 5);
        EXPECT_EQ(resolved.defaultId, resolved.launchers.first().id);
    }
    // Only alternates: the primary runs "kc next".
    resolved = LaunchersAtLaunch::resolved(Saved{{}, {}, {}, QStringList{"gemini"}});
    ASSERT_EQ(resolved.launchers.size(), 2);
    EXPECT_EQ(resolved.launchers[0].command, "kc next");
    EXPECT_EQ(resolved.launchers[1].label, "Gemini");
}

// Follows one setter through three states of the list: a default that already has the command, a
// default id that names no launcher, and an empty list.
TEST(PreferencesLaunchers, SettingTheDefaultCommand) {
    PreferencesRig rig;
    Preferences& preferences = rig.make();
    QObject following;
    int writes = -2; // each subscription delivers the current value first
    preferences.terminalLaunchers().subscribe(&following, [&](const auto&) { ++writes; });
    preferences.defaultLauncherId().subscribe(&following, [&](const auto&) { ++writes; });

    // Trimmed, this is the command the default launcher already has, so neither the list nor the
    // default id is published again and the count stays at 0.
    preferences.setDefaultNewTerminalCommand("  claude \n");
    EXPECT_EQ(writes, 0);
    // A default id naming no launcher falls back to the first.
    preferences.chooseDefaultLauncher(QUuid::createUuid());
    preferences.setDefaultNewTerminalCommand(" claude --resume ");
    // The launcher that serves as the fallback default is edited in place, and its label stays as
    // it was.
    EXPECT_EQ(preferences.terminalLaunchers().get().first().command, "claude --resume");
    EXPECT_EQ(preferences.terminalLaunchers().get().first().label, "Claude");

    preferences.replaceTerminalLaunchers({});
    EXPECT_EQ(preferences.defaultNewTerminalCommand(), "");
    // With no launcher to edit, one is created from the command and made the default. A command
    // that is not recognised, like this one, is labelled Claude.
    preferences.setDefaultNewTerminalCommand("kx");
    ASSERT_EQ(preferences.terminalLaunchers().get().size(), 1);
    EXPECT_EQ(preferences.terminalLaunchers().get().first().label, "Claude");
    // The default id still named no launcher before this call, so it has to be moved to the new
    // one.
    EXPECT_EQ(preferences.defaultLauncherId().get(),
              preferences.terminalLaunchers().get().first().id);
    EXPECT_EQ(preferences.defaultNewTerminalCommand(), "kx");
}

} // namespace preferences_test
