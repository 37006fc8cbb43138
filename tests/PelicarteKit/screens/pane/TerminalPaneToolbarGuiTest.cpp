/*
 * Drives a terminal pane's toolbar in a real window and checks its order, looks, menus, popovers
 * and keyboard reach. A test typically changes a service such as favourites, steering or sampled
 * states, lets the event loop run, and reads the outcome from the buttons' text, tooltip,
 * symbolName and tint. Clicks are followed the other way, to a signal on the window's event bus, a
 * stored value or a warning on the session model. Most tests fill a menu without opening it and
 * compare its titles; the last one opens menus by key and acts from a timer while the menu's own
 * loop runs.
 */
#include "FakePaneContribution.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/SessionSwitcherMenu.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessions/SessionConnectionInfoPopover.h"
#include "PelicarteKit/screens/sessions/TerminalPaneSessionProviders.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"

#include "DarkPaletteScope.h"
#include "PaneTestSupport.h"
#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/SuiteWindowManager.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::saveServers;
using testing::waitUntil;

const QUuid toolbarServer =
    QUuid::fromString(QStringLiteral("5c2e8a41-7b3d-4f19-a6e2-0d9c4b1f8e37"));

// Items are identified by object name, or by accessible name where there is none. The steering
// button is such a case, so it appears in the expected lists under its tooltip text.
QStringList toolbarNames(const QList<QWidget*>& items) {
    QStringList names;
    for (const QWidget* item : items)
        names << (item->objectName().isEmpty() ? item->accessibleName() : item->objectName());
    return names;
}

// Separators appear as a dash, so one list comparison covers both the entries and their grouping.
// They also count when a test picks an action by index.
QStringList menuTitles(QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

// A pane whose server the model does not know, so every start fails at once and nothing
// connects; the session-list providers are the application's own.
class TerminalPaneToolbarGuiTest : public ::testing::Test {
protected:
    // One window manager serves the whole suite, because focus, exposure and popups need one and
    // the tests share it through the static pointer.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    // The toolbar items and the session info popover are registered before a pane exists. The
    // steering popover is left out on purpose: one test first checks the button without it and
    // then registers it.
    TerminalPaneToolbarGuiTest() {
        fixture.make();
        contributions.setToolbarItems(sessionViews);
        contributions.setPopover(PanePopoverContribution::Opener::sessionInfo, sessionViews);
    }

    // Builds a pane on the fixture's services and puts it in the window. May be called again in
    // one test: the window then deletes the earlier pane, so references to its toolbar, buttons or
    // menus must be fetched anew. The services and the count of dismissals carry over from one
    // pane to the next.
    TerminalPaneView& make(bool show = true) {
        TerminalPaneView::Seams seams;
        seams.dismiss = [this] { ++dismissals; };
        seams.dictation = dictation.environment();
        seams.dictationHotkey = &hotkey;
        seams.clock = fixture.nowClock;
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        pane = new TerminalPaneView(
            {toolbarServer, QStringLiteral("work"), std::nullopt, std::nullopt},
            terminalPaneServicesOf(fixture), contributions, bus, focus, std::move(seams));
        // The window takes ownership of the pane here, so the fixture keeps a plain pointer and
        // never deletes it.
        window.setCentralWidget(pane);
        window.resize(900, 360);
        if (show) {
            // An EXPECT, because the ASSERT macros return without a value and this method has to
            // return the pane.
            EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        }
        settle();
        return *pane;
    }
    TerminalPaneToolbar& toolbar() const { return pane->toolbar(); }
    SessionStateKey key() const { return pane->stateKey(); }
    // The turn's changes come, then the refresh they ask for.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Another server's sessions, each waiting for the user.
    void needing(const QStringList& names) {
        Server other = testing::namedServer(QStringLiteral("Other"));
        other.id = otherServer;
        saveServers(fixture.savedServersService(), {other});
        QList<TmuxSession> sessions;
        QHash<SessionStateKey, AwaitingState> states;
        for (const QString& name : names) {
            TmuxSession session;
            session.name = name;
            sessions << session;
            states.insert({otherServer, name, std::nullopt}, AwaitingState::agentAwaitingDecision);
        }
        pelicarte::testing::listSessions(fixture.sessionDirectoryService(),
                                         {{otherServer, sessions}});
        testing::SampledValues(fixture.statusSamplingService()).states(states);
        settle();
    }
    // Lists the pane's own session as running the given command, which is what the toolbar goes by
    // when it decides on the agent badge.
    void listPaneSession(const QString& currentCommand) {
        TmuxSession session;
        session.name = QStringLiteral("work");
        session.currentCommand = currentCommand;
        pelicarte::testing::listSessions(fixture.sessionDirectoryService(),
                                         {{toolbarServer, {session}}});
        settle();
    }
    // Expected tints are taken from the toolbar's own palette rather than written as fixed
    // colours, so the comparison holds whatever the theme.
    QColor palette(QPalette::ColorRole role) const { return toolbar().palette().color(role); }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    const QUuid otherServer = QUuid::createUuid();
    testing::AppModelFixture fixture;
    WindowEventBus bus;
    WindowFocus focus;
    const TerminalPaneSessionProviders sessionViews;
    testing::FakePaneContribution steerPopover;
    // Declared after the two contributions that are handed to it, so it is destroyed before them.
    PaneContributions contributions;
    // Made before the window: its pane uses them until the window, going first, hides it.
    testing::DictationHarness dictation;
    // A separate file beside the fixture's own defaults keeps the shortcut's settings apart. The
    // fixture must be declared earlier, since its path is read here, and the hotkey later, since
    // it uses this store.
    const std::shared_ptr<DefaultsStore> hotkeyDefaults =
        DefaultsStore::inFile(fixture.standardPath() + QStringLiteral(".hotkey"));
    TerminalDictationHotkey hotkey{*hotkeyDefaults, *hotkeyDefaults, nullptr};
    QMainWindow window;
    // Owned by the window, and replaced whenever make is called.
    TerminalPaneView* pane = nullptr;
    int dismissals = 0;
};

TEST_F(TerminalPaneToolbarGuiTest, ItemsInOrderWithTheirLooksAndOnlyNextWhileTucked) {
    make();
    const QStringList all{"terminalTitleBarSessionSwitcher",
                          "terminalTitleBarNextSession",
                          "terminalTitleBarFavorite",
                          "terminalTitleBarOpenInTerminal",
                          "Steering is off — click to set up",
                          "terminalTitleBarDictate",
                          "terminalPromptsMenu",
                          "terminalTitleBarReadingToggle",
                          "terminalTitleBarOverflowMenu"};
    EXPECT_EQ(toolbarNames(toolbar().shownItems()), all);
    // The secondary tint marks a button that is idle, here Next with nobody waiting and steering
    // while it is off. The other buttons in the table carry the primary one.
    const QColor primary = palette(QPalette::WindowText);
    const QColor secondary = palette(QPalette::PlaceholderText);
    struct Case {
        QToolButton* button;
        QString title;
        QString symbol;
        QColor tint;
        QString tooltip;
    };
    const QList<Case> cases{
        {&toolbar().nextButton(), "Next session", "forward.end", secondary,
         "Go to the next session that needs you — the next one in the same priority order the "
         "“Waiting for you” run uses. It's instant: it reuses the order from the last time it "
         "was worked out."},
        {&toolbar().favoriteButton(), "Add to favorites", "star", primary,
         "Add to favorites — click to star, or use the menu to set a priority."},
        {&toolbar().openInTerminalButton(), "Open in Terminal", "arrow.up.right.square", primary,
         "Open in Terminal"},
        {&toolbar().steerButton(), "Steer", "scope", secondary,
         "Steering is off — click to set up"},
        {&toolbar().dictateButton(), "Dictate into the terminal", "mic", primary,
         "Dictate into the terminal (Ctrl+Shift+T)"},
        {&toolbar().promptsButton(), "Prompts", "text.badge.plus", primary,
         "Send a saved prompt to this terminal"},
        {&toolbar().readingButton(), "Readable view", "text.bubble", primary,
         "Readable view: a clean, chat-style view of just the conversation, with the assistant's "
         "tool activity hidden. (Ctrl+Shift+B)"},
        {&toolbar().overflowButton(), "More actions", "ellipsis.circle", primary, "More actions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(c.button->text(), c.title);
        EXPECT_EQ(c.button->property("symbolName").toString(), c.symbol);
        EXPECT_EQ(c.button->property("tint").value<QColor>(), c.tint);
        EXPECT_EQ(c.button->toolTip(), c.tooltip);
        // The accessible name repeats the tooltip, so a screen reader gets the state and the hint,
        // not just the short title.
        EXPECT_EQ(c.button->accessibleName(), c.tooltip);
        // The symbol is looked up by name, so a misspelt one would otherwise pass the property
        // check above without having an icon.
        EXPECT_TRUE(IconCatalogue::contains(c.symbol));
    }
    EXPECT_FALSE(toolbar().nextButton().isEnabled());

    // Tucking the window hides every item but Next. Untucking has to bring back the full row in
    // its former order, hence the comparison with the same list.
    pane->noteWindowTucked(true);
    settle();
    EXPECT_EQ(toolbarNames(toolbar().shownItems()), QStringList{"terminalTitleBarNextSession"});
    pane->noteWindowTucked(false);
    settle();
    EXPECT_EQ(toolbarNames(toolbar().shownItems()), all);
}

TEST_F(TerminalPaneToolbarGuiTest, TheBadgeShowsForAssistantsOtherThanClaude) {
    make();
    // The pane's command changes from round to round, so the badge must go as well as come: it
    // appears for codex, leaves for claude, returns for gemini and leaves for bash, which is no
    // assistant at all.
    for (const auto& [command, badge] : QList<std::pair<QString, bool>>{
             {"codex", true}, {"claude", false}, {"gemini", true}, {"bash", false}}) {
        listPaneSession(command);
        SCOPED_TRACE(command.toStdString());
        EXPECT_EQ(toolbar().agentBadge() != nullptr, badge);
        if (badge) {
            // When present, the badge stands ahead of the session switcher, which otherwise leads
            // the row.
            EXPECT_EQ(toolbar().shownItems().first(), toolbar().agentBadge());
        }
    }
}

TEST_F(TerminalPaneToolbarGuiTest, NextSessionLeadsIntoTheFocusOrder) {
    make();
    QList<SessionNavigationTarget> switched;
    QObject::connect(&bus, &WindowEventBus::switchSession,
                     [&](const SessionNavigationTarget& target) { switched << target; });
    needing({"a", "b"});
    ASSERT_TRUE(toolbar().nextButton().isEnabled());
    // With sessions waiting, the tint changes from secondary to primary along with the enabled
    // state.
    EXPECT_EQ(toolbar().nextButton().property("tint").value<QColor>(),
              palette(QPalette::WindowText));
    toolbar().nextButton().click();
    ASSERT_EQ(switched.size(), 1);
    // Both sessions are waiting, and the first in the order is the one switched to.
    EXPECT_EQ(switched.at(0),
              (SessionNavigationTarget{otherServer, "a", std::nullopt, std::nullopt}));
    needing({});
    EXPECT_FALSE(toolbar().nextButton().isEnabled());
    // A disabled button ignores click(), so the count of switches stays at one.
    toolbar().nextButton().click();
    EXPECT_EQ(switched.size(), 1);
}

TEST_F(TerminalPaneToolbarGuiTest, FavouriteClicksAndPriorities) {
    make();
    // A star with priority 3 shows the number in its symbol, "3.circle.fill", where a star without
    // one shows "star.fill".
    fixture.favoritesService().setStar(toolbarServer, "work", std::nullopt, 3);
    settle();
    QToolButton& star = toolbar().favoriteButton();
    EXPECT_EQ(star.property("symbolName").toString(), "3.circle.fill");
    EXPECT_EQ(star.property("tint").value<QColor>(), QColor(0xFF, 0xCC, 0x00));
    EXPECT_EQ(star.toolTip(), "Favorited — click to remove, or use the menu to set a priority.");
    star.click();
    settle();
    EXPECT_FALSE(fixture.favorites().isStarred(toolbarServer, "work", std::nullopt));
    EXPECT_EQ(star.property("symbolName").toString(), "star");
    // Starring again by a click gives a plain star: the priority 3 that went with the removed one
    // does not return.
    star.click();
    settle();
    EXPECT_EQ(star.property("symbolName").toString(), "star.fill");
    EXPECT_EQ(fixture.favorites().starPriority(toolbarServer, "work", std::nullopt), std::nullopt);
    // The menu gets its entries when it is about to show. Sending the signal by hand fills it
    // without opening it, which would put a popup on screen.
    Q_EMIT toolbar().favoriteMenu().aboutToShow();
    const QStringList items = menuTitles(toolbar().favoriteMenu());
    EXPECT_TRUE(items.contains("Star (no number)")) << items.join(", ").toStdString();
    EXPECT_EQ(items.last(), "Remove favorite");
}

TEST_F(TerminalPaneToolbarGuiTest, SteeringLooksAndThePopoverSeam) {
    make();
    struct Case {
        SteeringMode mode;
        QString symbol;
        QColor tint;
        QString tooltip;
    };
    const QColor accent = palette(QPalette::Highlight);
    for (const Case& c :
         QList<Case>{{SteeringMode::suggest, "lightbulb", QColor(0xFF, 0xCC, 0x00),
                      "Steering is suggesting"},
                     {SteeringMode::autoSteer, "paperplane.fill", accent, "Auto-steering"}}) {
        // Steering is configured per session, so the server and name must be those of the pane for
        // its button to change.
        PerSessionSteeringConfig config;
        config.serverId = toolbarServer;
        config.sessionName = "work";
        config.mode = c.mode;
        fixture.steeringAsking().updateSteeringConfig(config);
        settle();
        EXPECT_EQ(toolbar().steerButton().property("symbolName").toString(), c.symbol);
        EXPECT_EQ(toolbar().steerButton().property("tint").value<QColor>(), c.tint);
        EXPECT_EQ(toolbar().steerButton().toolTip(), c.tooltip);
    }
    // No popover has been registered for this button yet, so the click must leave both the pointer
    // and the showing flag unset.
    toolbar().steerButton().click();
    EXPECT_EQ(toolbar().steerPopover(), nullptr) << "nothing registered, nothing shown";
    EXPECT_FALSE(pane->toolbar().showingSteerPopover().get());

    QList<QWidget*> anchors;
    // The factory is called with the pane and the button to anchor to. Each call is recorded, so
    // the length of the list tells how many popovers were made.
    steerPopover.make = [&](TerminalPaneView& owner, QWidget* anchor) {
        EXPECT_EQ(&owner, pane);
        anchors << anchor;
        auto* const popover = new QLabel("Steering", anchor, Qt::Popup);
        // Closing destroys the popover, so the toolbar must not hold on to its pointer as if it
        // were still open.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        return popover;
    };
    contributions.setPopover(PanePopoverContribution::Opener::steerButton, steerPopover);
    toolbar().steerButton().click();
    ASSERT_NE(toolbar().steerPopover(), nullptr);
    EXPECT_EQ(anchors, QList<QWidget*>{&toolbar().steerButton()});
    EXPECT_TRUE(toolbar().steerPopover()->isVisible());
    EXPECT_TRUE(pane->toolbar().showingSteerPopover().get());
    // click() reaches the button directly, although a real mouse press would go to the open popup
    // first.
    toolbar().steerButton().click();
    EXPECT_EQ(anchors.size(), 1) << "an open popover is not made twice";
    toolbar().steerPopover()->close();
    // Qt deletes a widget with this attribute through the event loop, so the flag may fall only
    // after close() has returned.
    EXPECT_TRUE(waitUntil([&] { return !pane->toolbar().showingSteerPopover().get(); }));
}

TEST_F(TerminalPaneToolbarGuiTest, DictationAndReadableViewStates) {
    make();
    // The handler ignores the dictated text, as this test looks only at the button. Pausing needs
    // a running dictation, so the toggle comes first.
    pane->dictation().toggle([](const QString&) {});
    pane->dictation().pause(DictationSessionModel::PauseReason::manual);
    settle();
    QToolButton& dictate = toolbar().dictateButton();
    // The text names what the next click will do, not the current state: "Resume dictation" while
    // paused and "Stop dictation" while running.
    EXPECT_EQ(dictate.text(), "Resume dictation");
    EXPECT_EQ(dictate.property("tint").value<QColor>(), QColor(0xFF, 0x95, 0x00));
    EXPECT_EQ(dictate.toolTip(),
              "Dictation paused — say “resume dictation”, or click to resume. (Ctrl+Shift+T)");
    pane->dictation().resume();
    settle();
    EXPECT_EQ(dictate.text(), "Stop dictation");
    EXPECT_EQ(dictate.toolTip(), "Dictating — click to stop. (Ctrl+Shift+T)");
    EXPECT_EQ(dictate.property("tint").value<QColor>(), palette(QPalette::Highlight));
    pane->dictation().cancel();
    settle();

    toolbar().readingButton().click();
    settle();
    EXPECT_TRUE(pane->readableViewOn());
    // Here too the text offers the other view, while the filled symbol shows that the readable one
    // is on.
    EXPECT_EQ(toolbar().readingButton().text(), "Detailed view");
    EXPECT_EQ(toolbar().readingButton().property("symbolName").toString(), "text.bubble.fill");
    EXPECT_TRUE(toolbar().readingButton().toolTip().endsWith(
        "Click for the detailed view (the live terminal). (Ctrl+Shift+B)"));
    toolbar().readingButton().click();
    settle();
    EXPECT_FALSE(pane->readableViewOn());
}

TEST_F(TerminalPaneToolbarGuiTest, PromptsMenuTypesOnlyToAnAgent) {
    make();
    QMenu& prompts = toolbar().promptsMenu();
    Q_EMIT prompts.aboutToShow();
    ASSERT_EQ(menuTitles(prompts), QStringList{"No saved prompts yet"});
    // The placeholder is an ordinary entry in the menu, so it has to be disabled to keep it from
    // being chosen.
    EXPECT_FALSE(prompts.actions().first()->isEnabled());

    CannedPrompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.label = "Run the tests";
    prompt.body = "run the tests";
    fixture.curationAsking().replaceCannedPrompts({prompt});
    // The prompts were replaced after the menu was filled, so it has to be told again that it is
    // about to show.
    Q_EMIT prompts.aboutToShow();
    ASSERT_EQ(menuTitles(prompts), QStringList{"Run the tests"});
    prompts.actions().first()->trigger();
    // No state has been sampled for this session, so no agent is known to be there and the prompt
    // is held back with a warning.
    EXPECT_EQ(pane->sessionModel().channelWarning().get(),
              TerminalSessionModel::noAgentNothingTypedMessage());
    // With an agent ready, the same action gets past that check and fails at the next one, the
    // missing connection. The different warning proves how far it got, and it is waited for
    // because it need not come within the trigger call.
    testing::SampledValues(fixture.statusSamplingService())
        .states({{key(), AwaitingState::agentReady}});
    prompts.actions().first()->trigger();
    EXPECT_TRUE(waitUntil([&] {
        return pane->sessionModel().channelWarning().get() ==
               QStringLiteral("No live connection — start a session first.");
    }));
}

TEST_F(TerminalPaneToolbarGuiTest, OverflowItemsFollowTheSidebarAndVoice) {
    make();
    TerminalPaneOverflowMenu& menu = toolbar().overflowMenu();
    menu.rebuild();
    // These entries end the menu in both states of the sidebar. The separator takes an index of
    // its own.
    const QStringList tail{"—", "Find in terminal  Ctrl+Shift+F", "Fix display (Ctrl+Shift+D)",
                           "Close window; leave running"};
    EXPECT_EQ(menuTitles(menu),
              QStringList({"Session info", "Tag…", "Speak replies aloud"}) + tail);
    // Index 2 is "Speak replies aloud", the third entry while the sidebar is open.
    menu.actions().at(2)->trigger();
    EXPECT_TRUE(pane->sessionModel().voiceEnabled().get());
    // Collapsing the sidebar adds "Open in new window" at the top and moves the rest down by one,
    // so the speech entry is now at 3. It also reads "Stop speaking replies", since voice was
    // switched on above.
    pane->noteMainWindowSidebarCollapsed(true);
    menu.rebuild();
    EXPECT_EQ(menuTitles(menu),
              QStringList({"Open in new window", "Session info", "Tag…", "Stop speaking replies"}) +
                  tail);
    EXPECT_EQ(menu.actions().at(3)->property("symbolName").toString(), "speaker.wave.2.fill");
    menu.actions().at(3)->trigger();
    EXPECT_FALSE(pane->sessionModel().voiceEnabled().get());

    menu.actions().at(0)->trigger();
    // The identity joins the server's id in upper case, an empty middle part and the session's
    // name, as in "5C2E8A41-…||work". The case matters because the ids are compared as text.
    const QString identity = toolbarServer.toString(QUuid::WithoutBraces).toUpper() + "||work";
    ASSERT_TRUE(fixture.sessionWindows().sessionWindowOpenRequest().get());
    EXPECT_EQ(fixture.sessionWindows().sessionWindowOpenRequest().get()->key.id(), identity);
    // The signal counts per session, so 1 means that this window has been asked to expand once.
    EXPECT_EQ(fixture.sessionWindows().sessionWindowExpandSignal().get().epoch(identity), 1u);

    // Index 5 is "Find in terminal": four entries come before the separator at 4.
    menu.actions().at(5)->trigger();
    EXPECT_TRUE(pane->showingFind().get());
}

TEST_F(TerminalPaneToolbarGuiTest, ATagChosenTwiceLeavesTheListAsItWas) {
    make();
    const std::optional<Tag> tag = fixture.curationAsking().createTag("Billing", TagColor::blue);
    ASSERT_TRUE(tag);
    const QList<SessionTag> before = fixture.curation().sessionTags().get();
    TerminalPaneOverflowMenu& menu = toolbar().overflowMenu();
    for (int round = 0; round < 2; ++round) {
        // The check mark is set while the menu is built, so it must be rebuilt each round, and the
        // submenu fetched from it again.
        menu.rebuild();
        QMenu* const tags = menu.actions().at(1)->menu();
        ASSERT_NE(tags, nullptr);
        EXPECT_EQ(tags->actions().first()->text(), "Billing");
        // The first round finds the tag unticked and adds it. The second finds the check mark and
        // removes it, which brings the list back to its starting value.
        EXPECT_EQ(tags->actions().first()->property("symbolName") == "checkmark", round == 1);
        tags->actions().first()->trigger();
    }
    EXPECT_EQ(fixture.curation().sessionTags().get(), before);
}

TEST_F(TerminalPaneToolbarGuiTest, SessionInfoAndCloseLeavingRunning) {
    make();
    TerminalPaneOverflowMenu& menu = toolbar().overflowMenu();
    menu.rebuild();
    // With the sidebar open, "Session info" is the first entry.
    menu.actions().at(0)->trigger();
    auto* const info = qobject_cast<SessionConnectionInfoPopover*>(menu.infoPopover());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(info->copied());
    info->close();

    menu.actions().last()->trigger();
    // Closing asks the pane's owner to dismiss it through the seam, which here only counts. The
    // pane goes although it has no connection, and the warning about that is set as well.
    EXPECT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_EQ(pane->sessionModel().channelWarning().get(),
              QStringLiteral("No live connection — start a session first."));
}

TEST_F(TerminalPaneToolbarGuiTest, AllSessionsOpensTheServersListInTheSidebar) {
    make();
    QList<QVariantMap> requests;
    QObject::connect(&bus, &WindowEventBus::openSidebar,
                     [&](const QVariantMap& userInfo) { requests << userInfo; });
    SessionSwitcherMenu& switcher = toolbar().switcher();
    switcher.rebuild();
    // No sessions are listed in this test, so the switcher has no rows above its separator.
    ASSERT_EQ(menuTitles(switcher), QStringList({"—", "All sessions…"}));
    switcher.actions().last()->trigger();
    ASSERT_EQ(requests.size(), 1);
    // The signal carries a plain map, so the request is decoded the way a receiver would do it
    // before it is compared.
    EXPECT_EQ(WindowRequestInfo::selection(requests.at(0)),
              SidebarSelection::server(toolbarServer));
}

} // namespace
} // namespace pelicarte

namespace pelicarte {
namespace {

// Runs look on the menu a key opened once it shows: the menu's own event loop is running then.
void whenMenuOpens(const std::function<void(QMenu&)>& look) {
    auto* const poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look] {
        // The active popup may be something other than a menu, such as a popover. The cast then
        // gives null and polling goes on.
        auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->deleteLater();
        look(*menu);
    });
    poll->start(20);
}

// Builds names such as "pane-toolbar-dark-idle", so the light and dark pictures of one state do
// not overwrite each other.
QString toolbarShot(bool dark, const QString& state) {
    return QStringLiteral("pane-toolbar-") + (dark ? "dark-" : "light-") + state;
}

TEST_F(TerminalPaneToolbarGuiTest, LookedAtInLightAndDarkAndReachedByTheKeyboard) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const testing::DarkPaletteScope appearance(dark);
        // The palette is set before the pane is built. The second round replaces the first round's
        // pane but keeps the same services, so whatever a round changes there has to be undone at
        // its end.
        make();
        needing({"a", "b"});
        // Typing in "a" makes it a recent session, which gives the switcher menu the row that is
        // chosen further down.
        fixture.sessionViewingService().noteUserTyped(otherServer, "a", std::nullopt);
        settle();
        testing::keepScreenshot(toolbar().grab().toImage(), toolbarShot(dark, "idle"));
        pane->dictation().toggle([](const QString&) {});
        // Puts the pane into the readable view by way of the sampled values, so one picture shows
        // both that and the running dictation.
        testing::SampledValues(fixture.statusSamplingService()).hidingToolActivity({key()});
        settle();
        testing::keepScreenshot(toolbar().grab().toImage(),
                                toolbarShot(dark, "recording-readable"));
        pane->dictation().pause(DictationSessionModel::PauseReason::manual);
        settle();
        testing::keepScreenshot(toolbar().grab().toImage(), toolbarShot(dark, "paused"));
        // Dictation and readable view are both reset before the keyboard part, which expects Space
        // on the reading button to switch the view on.
        pane->dictation().cancel();
        testing::SampledValues(fixture.statusSamplingService()).hidingToolActivity({});
        settle();

        const auto audit = testing::auditAccessibility(window);
        EXPECT_TRUE(audit.passed()) << audit.report();
        // Tab walks the toolbar from the title in the order of its items.
        const QList<QWidget*> buttons{
            &toolbar().titleButton(),    &toolbar().nextButton(),
            &toolbar().favoriteButton(), &toolbar().openInTerminalButton(),
            &toolbar().steerButton(),    &toolbar().dictateButton(),
            &toolbar().promptsButton(),  &toolbar().readingButton(),
            &toolbar().overflowButton()};
        // Only the start is set directly. From here each focus change comes from the Tab at the
        // end of the loop body, so the list is checked as the actual tab order.
        toolbar().titleButton().setFocus(Qt::TabFocusReason);
        for (QWidget* const button : buttons) {
            EXPECT_EQ(QApplication::focusWidget(), button) << button->objectName().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }

        // Space presses a button.
        QTest::keyClick(&toolbar().favoriteButton(), Qt::Key_Space);
        settle();
        // This holds in the second round only because the star is removed at the end of the first;
        // otherwise Space would take it away.
        EXPECT_TRUE(fixture.favorites().isStarred(toolbarServer, "work", std::nullopt));
        QTest::keyClick(&toolbar().readingButton(), Qt::Key_Space);
        settle();
        EXPECT_TRUE(pane->readableViewOn());
        QTest::keyClick(&toolbar().openInTerminalButton(), Qt::Key_Space);
        // The model does not know the pane's server, so the attempt ends in this message and no
        // terminal is started.
        EXPECT_EQ(pane->pasteStatus().get(), "Couldn't find the server for this terminal.");
        QList<SessionNavigationTarget> switched;
        // The connection is kept so that it can be cut at the end of the round: the bus outlives
        // the list that the handler writes to.
        const auto connection =
            QObject::connect(&bus, &WindowEventBus::switchSession,
                             [&](const SessionNavigationTarget& target) { switched << target; });
        QTest::keyClick(&toolbar().nextButton(), Qt::Key_Space);
        EXPECT_EQ(switched.size(), 1);

        // Menus open with Space, move with the arrows and choose with Return.
        whenMenuOpens([&](QMenu& menu) {
            testing::keepScreenshot(menu.grab().toImage(), QStringLiteral("pane-overflow-menu-") +
                                                               (dark ? "dark" : "light"));
            // The sidebar is not collapsed, so the first Down lands on "Session info".
            QTest::keyClick(&menu, Qt::Key_Down);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
        // The press runs the menu's loop, in which the function above chooses an entry, and comes
        // back once the menu is closed. The popover can therefore be asked for straight away.
        QTest::keyClick(&toolbar().overflowButton(), Qt::Key_Space);
        auto* const info =
            qobject_cast<SessionConnectionInfoPopover*>(toolbar().overflowMenu().infoPopover());
        ASSERT_NE(info, nullptr) << "Down then Return chose Session info";
        EXPECT_TRUE(waitUntil([&] { return info->isVisible(); }));
        info->close();

        whenMenuOpens([&](QMenu& menu) {
            testing::keepScreenshot(menu.grab().toImage(),
                                    QStringLiteral("pane-switcher-") + (dark ? "dark" : "light"));
            QTest::keyClick(&menu, Qt::Key_Down);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
        QTest::keyClick(&toolbar().titleButton(), Qt::Key_Space);
        // The first switch came from the Next button above and the second from this menu, as both
        // send the same signal.
        ASSERT_EQ(switched.size(), 2) << "the first recent row switched";
        EXPECT_EQ(switched.at(1).sessionName, "a");
        EXPECT_EQ(switched.at(1).title, "a");
        QObject::disconnect(connection);

        CannedPrompt prompt;
        prompt.id = QUuid::createUuid();
        prompt.label = "Continue";
        prompt.body = "continue";
        fixture.curationAsking().replaceCannedPrompts({prompt});
        whenMenuOpens([&](QMenu& menu) {
            QTest::keyClick(&menu, Qt::Key_Down);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
        QTest::keyClick(&toolbar().promptsButton(), Qt::Key_Space);
        // The states sampled here belong to the other server's sessions, so the pane has no known
        // agent and the prompt is refused.
        EXPECT_EQ(pane->sessionModel().channelWarning().get(),
                  TerminalSessionModel::noAgentNothingTypedMessage());
        // The prompts and the star live in the shared fixture and would otherwise carry over into
        // the dark round.
        fixture.curationAsking().replaceCannedPrompts({});
        fixture.favoritesService().unstar(toolbarServer, "work", std::nullopt);
    }
}

} // namespace
} // namespace pelicarte
