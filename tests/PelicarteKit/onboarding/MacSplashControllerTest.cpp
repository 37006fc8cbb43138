/*
 * Checks how the splash picks its mode from the version an earlier launch stored, shows itself and
 * stores the running version. Each launch is a controller opened on a settings file in a temporary
 * folder, which the tests seed and read back with QSettings, past the controller. The last test
 * covers the rule that decides whether the welcome tour opens by itself.
 */
#include "PelicarteKit/onboarding/MacSplashController.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/onboarding/WelcomeTourPolicy.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace pelicarte {
namespace {

// Taken from the controller, so seeding and reading back always hit the entry it uses.
constexpr const char* versionKey = MacSplashController::lastSeenVersionKey;

// A defaults file as an earlier launch left it: nothing, or one stored value.
class SplashDefaults {
public:
    explicit SplashDefaults(const std::optional<QVariant>& stored) {
        if (stored) {
            // Local to this block: QSettings writes its changes out when destroyed, so the file is
            // complete before open() reads it.
            QSettings settings(path(), QSettings::IniFormat);
            settings.setValue(versionKey, *stored);
        }
    }
    QString path() const { return m_folder.filePath(QStringLiteral("standard.ini")); }
    std::shared_ptr<DefaultsStore> open() const { return DefaultsStore::inFile(path()); }
    // Gives an invalid value when the key is missing, which lets a test tell "never stored" from
    // an empty version.
    QVariant storedAfterwards() const {
        return QSettings(path(), QSettings::IniFormat).value(versionKey);
    }

private:
    // Removes the folder when destroyed, so this object has to outlive the controllers that use
    // its file.
    QTemporaryDir m_folder;
};

TEST(MacSplashController, ChoosesTheModeFromTheStoredVersionAndStoresTheRunningOne) {
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        MacSplashMode mode;
    };
    // Blank text counts as nothing stored. Any other text gives the brief mode, whether it equals
    // the running 2.4.0 or is older, like 1.9.3.
    const Case cases[] = {
        {"nothing stored", std::nullopt, MacSplashMode::firstInstall},
        {"only spaces", QStringLiteral("   "), MacSplashMode::firstInstall},
        {"only a newline", QStringLiteral("\n"), MacSplashMode::firstInstall},
        {"empty", QString(), MacSplashMode::firstInstall},
        {"equal version", QStringLiteral("2.4.0"), MacSplashMode::brief},
        {"older version", QStringLiteral("1.9.3"), MacSplashMode::brief},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplashDefaults defaults(c.stored);
        MacSplashController controller(defaults.open());
        QList<bool> presented;
        QObject context;
        controller.isPresented.subscribe(&context, [&](bool value) {
            // The mode is chosen before the splash shows.
            if (value) {
                EXPECT_EQ(controller.mode.get(), c.mode);
            }
            presented << value;
        });

        controller.presentIfNeeded(QStringLiteral("2.4.0"));

        EXPECT_EQ(controller.mode.get(), c.mode);
        // Subscribing delivers the current value at once, which accounts for the leading false;
        // showing the splash adds the true.
        EXPECT_EQ(presented, (QList<bool>{false, true}));
        EXPECT_TRUE(controller.decided());
        EXPECT_EQ(defaults.storedAfterwards(), QStringLiteral("2.4.0"));
    }
}

TEST(MacSplashController, AnEmptyRunningVersionMakesTheNextLaunchAFirstInstall) {
    const SplashDefaults defaults(QStringLiteral("2.4.0"));
    {
        MacSplashController launch(defaults.open());
        launch.presentIfNeeded(QString());
        // The mode depends on the stored 2.4.0 alone, so an empty running version does not alter
        // it. It does overwrite the stored one, which the next launch then reads as blank.
        EXPECT_EQ(launch.mode.get(), MacSplashMode::brief);
    }
    EXPECT_EQ(defaults.storedAfterwards(), QString());
    MacSplashController next(defaults.open());
    next.presentIfNeeded(QStringLiteral("2.4.0"));
    EXPECT_EQ(next.mode.get(), MacSplashMode::firstInstall);
}

TEST(MacSplashController, DecidesOncePerProcessAlsoAfterDismiss) {
    const SplashDefaults defaults(std::nullopt);
    MacSplashController controller(defaults.open());
    controller.presentIfNeeded(QStringLiteral("1.0"));
    controller.presentIfNeeded(QStringLiteral("2.0"));
    EXPECT_TRUE(controller.isPresented.get());
    EXPECT_EQ(controller.mode.get(), MacSplashMode::firstInstall);
    // The second call is ignored entirely: it neither changes the mode nor stores 2.0.
    EXPECT_EQ(defaults.storedAfterwards(), QStringLiteral("1.0"));

    // Dismissing hides the splash but keeps the decision, so the call after it cannot show it
    // again or store 3.0.
    controller.dismiss();
    controller.presentIfNeeded(QStringLiteral("3.0"));
    EXPECT_FALSE(controller.isPresented.get());
    EXPECT_EQ(controller.mode.get(), MacSplashMode::firstInstall);
    EXPECT_EQ(defaults.storedAfterwards(), QStringLiteral("1.0"));
}

TEST(MacSplashController, DismissBeforeAnyDecisionStoresNothing) {
    const SplashDefaults defaults(std::nullopt);
    MacSplashController controller(defaults.open());
    controller.dismiss();
    EXPECT_FALSE(controller.isPresented.get());
    // Dismissing is not itself a decision, so a later presentIfNeeded() is still open to choose.
    EXPECT_FALSE(controller.decided());
    EXPECT_FALSE(defaults.storedAfterwards().isValid());
}

TEST(WelcomeTourPolicy, OpensOnlyWhenUnseenAndNoSplashShows) {
    // Goes through all four combinations: either flag alone is enough to keep the tour closed.
    EXPECT_TRUE(WelcomeTourPolicy::shouldAutoOpen(false, false));
    EXPECT_FALSE(WelcomeTourPolicy::shouldAutoOpen(true, false));
    EXPECT_FALSE(WelcomeTourPolicy::shouldAutoOpen(false, true));
    EXPECT_FALSE(WelcomeTourPolicy::shouldAutoOpen(true, true));
}

} // namespace
} // namespace pelicarte
