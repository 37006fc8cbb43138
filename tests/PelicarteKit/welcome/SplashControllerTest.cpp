/*
 * Runs the splash controller against a real settings file in a temporary folder and checks which
 * mode it picks, when it presents itself and which version it leaves behind. A test seeds the file
 * through SplashDefaults, opens a store on it, calls presentIfNeeded with the running version and
 * then reads the file again. The stored version links one launch to the next, so later launches
 * are played by new controllers on the same file. The tour policy is checked at the end as a plain
 * truth table.
 */
#include "PelicarteKit/welcome/SplashController.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/welcome/WelcomeTourPolicy.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace pelicarte {
namespace {

constexpr const char* versionKey = SplashController::lastSeenVersionKey;

// A defaults file as an earlier launch left it: nothing, or one stored value.
class SplashDefaults {
public:
    // nullopt leaves the key unwritten, while an empty string writes the key with an empty value;
    // the tests tell the two apart. The settings object goes out of scope here, which flushes the
    // value to the file before a store opens it.
    explicit SplashDefaults(const std::optional<QVariant>& stored) {
        if (stored) {
            QSettings settings(path(), QSettings::IniFormat);
            settings.setValue(versionKey, *stored);
        }
    }
    QString path() const { return m_folder.filePath(QStringLiteral("standard.ini")); }
    std::shared_ptr<DefaultsStore> open() const { return DefaultsStore::inFile(path()); }
    // Gives an invalid QVariant when the key was never written.
    QVariant storedAfterwards() const {
        return QSettings(path(), QSettings::IniFormat).value(versionKey);
    }

private:
    QTemporaryDir m_folder;
};

TEST(SplashController, ChoosesTheModeFromTheStoredVersionAndStoresTheRunningOne) {
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        SplashMode mode;
    };
    // Blank text counts as nothing stored. Any other version gives the brief mode, whether equal
    // to the running 2.4.0 or older.
    const Case cases[] = {
        {"nothing stored", std::nullopt, SplashMode::firstInstall},
        {"only spaces", QStringLiteral("   "), SplashMode::firstInstall},
        {"only a newline", QStringLiteral("\n"), SplashMode::firstInstall},
        {"empty", QString(), SplashMode::firstInstall},
        {"equal version", QStringLiteral("2.4.0"), SplashMode::brief},
        {"older version", QStringLiteral("1.9.3"), SplashMode::brief},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplashDefaults defaults(c.stored);
        const auto controllerStore = defaults.open();
        SplashController controller(*controllerStore, *controllerStore);
        QList<bool> presented;
        QObject context;
        controller.isPresented().subscribe(&context, [&](bool value) {
            // The mode is chosen before the splash shows.
            if (value) {
                EXPECT_EQ(controller.mode().get(), c.mode);
            }
            presented << value;
        });

        controller.presentIfNeeded(QStringLiteral("2.4.0"));

        EXPECT_EQ(controller.mode().get(), c.mode);
        // The false arrives on subscribing, before any decision; the true comes from
        // presentIfNeeded.
        EXPECT_EQ(presented, (QList<bool>{false, true}));
        EXPECT_TRUE(controller.decided());
        EXPECT_EQ(defaults.storedAfterwards(), QStringLiteral("2.4.0"));
    }
}

TEST(SplashController, AnEmptyRunningVersionMakesTheNextLaunchAFirstInstall) {
    const SplashDefaults defaults(QStringLiteral("2.4.0"));
    {
        // The scope ends the first launch, destroying its controller and store before the file is
        // read and the next launch opens it.
        const auto launchStore = defaults.open();
        SplashController launch(*launchStore, *launchStore);
        launch.presentIfNeeded(QString());
        // The mode follows from the stored 2.4.0, not from the empty running version, which then
        // replaces it.
        EXPECT_EQ(launch.mode().get(), SplashMode::brief);
    }
    EXPECT_EQ(defaults.storedAfterwards(), QString());
    const auto nextStore = defaults.open();
    SplashController next(*nextStore, *nextStore);
    next.presentIfNeeded(QStringLiteral("2.4.0"));
    EXPECT_EQ(next.mode().get(), SplashMode::firstInstall);
}

TEST(SplashController, DecidesOncePerProcessAlsoAfterDismiss) {
    const SplashDefaults defaults(std::nullopt);
    const auto controllerStore = defaults.open();
    SplashController controller(*controllerStore, *controllerStore);
    controller.presentIfNeeded(QStringLiteral("1.0"));
    // A second decision would find 1.0 stored and switch to the brief mode, so the unchanged mode
    // and stored version show that this call did nothing.
    controller.presentIfNeeded(QStringLiteral("2.0"));
    EXPECT_TRUE(controller.isPresented().get());
    EXPECT_EQ(controller.mode().get(), SplashMode::firstInstall);
    EXPECT_EQ(defaults.storedAfterwards(), QStringLiteral("1.0"));

    controller.dismiss();
    // Dismissing hides the splash but does not reopen the decision, so 3.0 neither shows it again
    // nor gets stored.
    controller.presentIfNeeded(QStringLiteral("3.0"));
    EXPECT_FALSE(controller.isPresented().get());
    EXPECT_EQ(controller.mode().get(), SplashMode::firstInstall);
    EXPECT_EQ(defaults.storedAfterwards(), QStringLiteral("1.0"));
}

TEST(SplashController, DismissBeforeAnyDecisionStoresNothing) {
    const SplashDefaults defaults(std::nullopt);
    const auto controllerStore = defaults.open();
    SplashController controller(*controllerStore, *controllerStore);
    controller.dismiss();
    EXPECT_FALSE(controller.isPresented().get());
    EXPECT_FALSE(controller.decided());
    // Invalid rather than empty: the key itself was never written, so the next launch still counts
    // as a first install.
    EXPECT_FALSE(defaults.storedAfterwards().isValid());
}

TEST(WelcomeTourPolicy, OpensOnlyWhenUnseenAndNoSplashShows) {
    // Of the four combinations, only the one with both flags false opens the tour.
    EXPECT_TRUE(WelcomeTourPolicy::shouldAutoOpen(false, false));
    EXPECT_FALSE(WelcomeTourPolicy::shouldAutoOpen(true, false));
    EXPECT_FALSE(WelcomeTourPolicy::shouldAutoOpen(false, true));
    EXPECT_FALSE(WelcomeTourPolicy::shouldAutoOpen(true, true));
}

} // namespace
} // namespace pelicarte
