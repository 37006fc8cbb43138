/*
 * Builds one terminal pane twice, first with the contributions the application's features register
 * and then with an empty set, and checks that the banners, reading overlay, menu entry and
 * popovers appear in the first pass and are absent in the second. The fixture supplies the model,
 * buses, dictation and hotkey that the pane is constructed with, and a main window that holds it.
 * Hints and session states are put into the model under the same server id and session name the
 * pane is given, which is how they reach it. Since both passes share one model, a state set during
 * a pass is removed again before the pass ends.
 */
#include "PelicarteApp/AppFeatures.h"

#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/steering/views/SteerPopover.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"

#include <QAction>
#include <QMainWindow>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QUuid unknownServer =
    QUuid::fromString(QStringLiteral("{6b0c2c3e-9f4a-4d1e-8a55-0d3c1f2b7e90}"));

// Panes over a model that does not know their server, so every start fails at once; each made
// with the contributions the test names.
class PaneContributionsGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    PaneContributionsGuiTest() { fixture.make(); }

    // The window takes ownership of the pane through setCentralWidget, so the returned reference
    // is valid until the pane is deleted or the window goes.
    TerminalPaneView& make(const PaneContributions& contributions) {
        TerminalPaneView::Seams seams;
        seams.dictation = dictation.environment();
        seams.dictationHotkey = &hotkey;
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        auto* const pane = new TerminalPaneView(
            {unknownServer, QStringLiteral("work"), std::nullopt, std::nullopt},
            terminalPaneServicesOf(fixture), contributions, bus, focus, std::move(seams));
        window.setCentralWidget(pane);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        return *pane;
    }

    // An empty optional removes the entry, which is different from storing a state. The key must
    // match the pane's server, name and missing socket.
    void setState(std::optional<AwaitingState> state) {
        const SessionStateKey key{unknownServer, QStringLiteral("work"), std::nullopt};
        testing::SampledValues(fixture.statusSamplingService()).changeStates([&](auto& states) {
            if (state)
                states.insert(key, *state);
            else
                states.remove(key);
        });
    }

    // The menu is rebuilt before its actions are read, so the titles reflect the model as it is
    // now. Callers may use the rebuilt actions afterwards.
    static QStringList overflowTitles(TerminalPaneView& pane) {
        TerminalPaneOverflowMenu& menu = pane.toolbar().overflowMenu();
        menu.rebuild();
        QStringList titles;
        for (const QAction* action : menu.actions())
            titles << action->text();
        return titles;
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    testing::AppModelFixture fixture;
    WindowEventBus bus;
    WindowFocus focus;
    testing::DictationHarness dictation;
    // Member order matters from here on: the path comes from the fixture above, and the hotkey
    // below holds on to these defaults.
    const std::shared_ptr<DefaultsStore> hotkeyDefaults =
        DefaultsStore::inFile(fixture.standardPath() + QStringLiteral(".hotkey"));
    TerminalDictationHotkey hotkey{*hotkeyDefaults, *hotkeyDefaults, nullptr};
    // Declared last and so destroyed first, taking a remaining pane with it while the services
    // that pane uses still exist.
    QMainWindow window;
};

// What the application's features register reaches a pane; a pane given none shows only its own
// parts.
TEST_F(PaneContributionsGuiTest, ThePanesOfTheRootShowEveryFeaturesPartsAndOthersNone) {
    const AppFeatures features;
    const PaneContributions& root = features.paneContributions();
    const PaneContributions none;
    // Both facts are noted once, ahead of the loop, so the two panes face the same model and
    // differ in their contributions alone.
    fixture.sessionCreationService().noteMissingLauncher(
        MissingLauncherHint{unknownServer, QStringLiteral("work"), QStringLiteral("kc")});
    fixture.sessionViewingService().toggleHideToolActivity(unknownServer, QStringLiteral("work"),
                                                    std::nullopt);
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "the root's" : "none");
        TerminalPaneView& pane = make(registered ? root : none);
        EXPECT_EQ(pane.findChild<QWidget*>(QStringLiteral("steeringSuggestionBanner")) != nullptr,
                  registered);
        EXPECT_EQ(qobject_cast<ToolReadingOverlay*>(pane.readableOverlay()) != nullptr, registered);
        // A missing banner reads as an empty name, so one comparison covers both passes. It polls
        // because a banner may follow a model change with a delay.
        const auto bottomBannerIs = [&](const QString& wanted) {
            return testing::waitUntil([&] {
                return (pane.bottomBanner() ? pane.bottomBanner()->objectName() : QString()) ==
                       (registered ? wanted : QString());
            });
        };
        EXPECT_TRUE(bottomBannerIs(QStringLiteral("missingLauncherHint")));
        // An agent left a shell behind: the ended conversation is weighed first.
        setState(AwaitingState::shellAfterAgent);
        EXPECT_TRUE(bottomBannerIs(QStringLiteral("reconnectBanner")));
        setState(std::nullopt);
        EXPECT_EQ(overflowTitles(pane).contains(QStringLiteral("Tag…")), registered);
        // Relies on the rebuild done by overflowTitles just above; the first action is the one
        // that opens the info popover.
        pane.toolbar().overflowMenu().actions().at(0)->trigger();
        EXPECT_EQ(pane.toolbar().overflowMenu().infoPopover() != nullptr, registered);
        // The popover is null in the second pass, hence the check before closing.
        if (QWidget* const info = pane.toolbar().overflowMenu().infoPopover())
            info->close();
        pane.toolbar().steerButton().click();
        EXPECT_EQ(qobject_cast<SteerPopover*>(pane.toolbar().steerPopover()) != nullptr,
                  registered);
        if (QWidget* const steer = pane.toolbar().steerPopover())
            steer->close();
        // Deleting the pane takes it out of the window, so the next pass starts with an empty
        // central place.
        delete &pane;
    }
}

} // namespace
} // namespace pelicarte
