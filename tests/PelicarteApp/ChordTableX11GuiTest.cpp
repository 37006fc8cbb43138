/*
 * Sends chords through the X server with xdotool and checks whether the application acts on them
 * or the program behind a focused terminal receives them. SetUp opens a main window that holds a
 * button and a terminal view, and the tests choose the situation by moving focus between the two
 * with focusOn. What the terminal sends to its program lands in a recorder, while the
 * application's commands show in counters and event bus spies. Keys arrive some time after they
 * are sent, so programGets uses a trailing "x" as an end mark and the other checks poll with
 * eventually. The suite's window manager has to be ready first, since bringing a window to the
 * front goes through it.
 */
#include "MenuAppFixture.h"

#include "support/SuiteWindowManager.h"

#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/MainWindow.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "KestrixView/view/OutboundRecorder.h"

#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <functional>

namespace pelicarte {
namespace {

using Events = std::vector<std::string>;

// The chord table through real X11 key events: a main window whose content is a real terminal
// view and a button, under openbox, with the pane's and a working session's values published.
class ChordTableX11GuiTest : public testing::MenuAppFixture {
protected:
    // One window manager serves all tests of the suite. It is held by a plain pointer so that it
    // starts and ends at these two calls and not with the life of a static object.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }

    static void TearDownTestSuite() {
        delete s_windowManager;
        s_windowManager = nullptr;
    }

    // The window's content is a button over a terminal view; New Session only counts.
    class TerminalFeatures : public ShellFeatures {
    public:
        // Keeps a reference to the running test, so that the overrides below can count new
        // sessions and hand their widgets to it.
        explicit TerminalFeatures(ChordTableX11GuiTest& test) : m_test(test) {}

        void startNewSession(AppModel&, WindowEventBus&, WindowFocus&) const override {
            ++m_test.newSessions;
        }
        // Stores the widgets in the test's outside and view pointers, which then describe the main
        // window built last. The content widget owns both through the Qt parent chain, so the test
        // must not delete them.
        QWidget* makeRootView(AppModel&, WindowEventBus&, WindowFocus&,
                              std::shared_ptr<WindowSceneStorage>, QWidget* parent) const override {
            auto* const content = new QWidget(parent);
            auto* const layout = new QVBoxLayout(content);
            m_test.outside = new QPushButton(QStringLiteral("Outside"), content);
            m_test.view = new kestrix::TerminalView(content);
            // Routes what the terminal would send to its program into the recorder that
            // programGets reads.
            m_test.view->setTerminalDelegate(&m_test.program);
            layout->addWidget(m_test.outside);
            layout->addWidget(m_test.view, 1);
            return content;
        }

    private:
        ChordTableX11GuiTest& m_test;
    };

    void SetUp() override {
        PelicarteApplication& application = makeApp(std::make_shared<TerminalFeatures>(*this));
        window = application.openMainWindow();
        ASSERT_TRUE(testing::SuiteWindowManager::showExposed(*window));
        FocusedValues& values = FocusedValues::of(window);
        // Publishing needs view, which is null until the main window has built its content, so the
        // window is opened first. Of the pane's four callbacks, only the first one counts; the
        // others do nothing.
        values.publish<TerminalPaneActionsKey>(
            TerminalPaneActions{"pane", [this] { ++briefToggles; }, [] {}, [] {}, [] {}}, view);
        values.publish<CompressWindowActionKey>(CompressWindowAction{[this] { ++compressions; }},
                                                view);
        bringToFront(window);
    }

    void bringToFront(QWidget* target) {
        // With --sync, xdotool returns once the window is active on the X server. Qt learns of it
        // through its own events, so the next line waits for that as well.
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(target->winId())}));
        ASSERT_TRUE(QTest::qWaitForWindowActive(target));
    }

    void focusOn(QWidget* widget) {
        // hasFocus is true only in the active window, so the window comes to the front before the
        // focus is set. This also brings the main window back after another one was opened.
        bringToFront(window);
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 5000));
    }

    // Sends the keys, then "x" into the terminal, and gives back what reached the program before
    // the "x".
    Events programGets(const QString& keys) {
        // Events from earlier keys are dropped, so the result holds only what this chord sent.
        program.clear();
        // Both keys go out in one call, and the "x" comes after the chord. Once it arrives, the
        // chord has been handled, so an empty result means that the program did not get it. The
        // terminal needs the focus here, or the "x" never arrives and the wait runs out.
        EXPECT_TRUE(xdotool({"key", keys, "x"}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !program.events.empty() && program.events.back() == "x"; }, 15000))
            << keys.toStdString();
        // For "ctrl+n" in a focused terminal the recorder holds "\x0e" and "x", and the result is
        // "\x0e". For a chord that the application takes, it holds just "x", and the result is
        // empty.
        Events before = program.events;
        if (!before.empty())
            before.pop_back();
        return before;
    }

    // Sends the keys; what they do shows once the application has read them.
    void press(const QString& keys) { ASSERT_TRUE(xdotool({"key", keys})); }

    static bool eventually(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 15000);
    }

    static inline testing::SuiteWindowManager* s_windowManager = nullptr;

    kestrix::testing::OutboundRecorder program;
    kestrix::TerminalView* view = nullptr;
    QPushButton* outside = nullptr;
    MainWindow* window = nullptr;
    int newSessions = 0;
    int briefToggles = 0;
    int compressions = 0;
    // The bus outlives a single test, but the spies are members of the fixture, which is built
    // anew for each test, so their counts start at zero.
    QSignalSpy finds{&AppEventBus::shared(), &AppEventBus::showFind};
    QSignalSpy doSomething{&AppEventBus::shared(), &AppEventBus::showDoSomethingForMe};
};

TEST_F(ChordTableX11GuiTest, AFocusedTerminalKeepsItsProgramsChords) {
    focusOn(view);
    struct Case {
        const char* keys;
        Events program;
    };
    // Ctrl with a letter gives the control character of the letter's place in the alphabet: n is
    // the 14th, so 0x0e. Alt+H arrives as two events, an escape and then the letter.
    const Case programChords[] = {
        {"ctrl+n", {"\x0e"}}, {"ctrl+f", {"\x06"}}, {"ctrl+d", {"\x04"}},
        {"ctrl+q", {"\x11"}}, {"ctrl+w", {"\x17"}}, {"alt+h", {"\x1b", "h"}},
    };
    for (const Case& c : programChords)
        EXPECT_EQ(programGets(c.keys), c.program) << c.keys;
    // These checks look for the other outcome of the chords above: a new session, a search, a
    // request, the application ending, a closed window or an open Help menu would mean that the
    // application had taken one.
    EXPECT_EQ(newSessions, 0);
    EXPECT_EQ(finds.count(), 0);
    EXPECT_EQ(doSomething.count(), 0);
    EXPECT_FALSE(app->model().sessionWindowsService().isTerminating());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The terminal column of the table acts, and never reaches the program.
    EXPECT_EQ(programGets("ctrl+shift+n"), Events{});
    EXPECT_EQ(newSessions, 1);
    EXPECT_EQ(programGets("ctrl+shift+s"), Events{});
    EXPECT_EQ(finds.count(), 1);
    EXPECT_EQ(programGets("ctrl+shift+j"), Events{});
    EXPECT_EQ(doSomething.count(), 1);
    EXPECT_EQ(programGets("ctrl+shift+m"), Events{});
    EXPECT_EQ(compressions, 1);
    EXPECT_EQ(programGets("ctrl+shift+b"), Events{});
    EXPECT_EQ(briefToggles, 1);

    // Ctrl+Shift+C is still the terminal's copy.
    view->feed(std::string_view("copied text"));
    view->selection().selectAll();
    // Cleared after the text is selected, so the text found below can only have been put there by
    // the chord.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(programGets("ctrl+shift+c"), Events{});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("copied text"));

    // programGets does not fit here: the settings window takes the focus, so an "x" sent after the
    // chord might not reach the terminal.
    press("ctrl+shift+p");
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->openSettingsWindow()));
    focusOn(view);
    // Comes last because it starts the end of the application, after which no other chord could be
    // tested.
    press("ctrl+shift+q");
    EXPECT_TRUE(eventually([&] { return app->model().sessionWindowsService().isTerminating(); }));
}

// A key that types text is the program's even where a shortcut of the window would take it.
TEST_F(ChordTableX11GuiTest, AFocusedTerminalTakesTheKeysThatTypeTextBeforeAnyShortcut) {
    // A shortcut without a modifier collides with plain typing. The same key is tried in the
    // terminal and then on the button, and the second half proves that the shortcut does work, so
    // its silence in the terminal is not due to a dead action.
    auto* const plainKey = new QAction(window);
    plainKey->setShortcut(QKeySequence(Qt::Key_Z));
    window->addAction(plainKey);
    QSignalSpy triggered(plainKey, &QAction::triggered);
    focusOn(view);
    EXPECT_EQ(programGets("z"), Events{"z"});
    EXPECT_EQ(triggered.count(), 0);
    focusOn(outside);
    press("z");
    EXPECT_TRUE(eventually([&] { return triggered.count() == 1; })) << triggered.count();
}

TEST_F(ChordTableX11GuiTest, OutsideATerminalBothColumnsAct) {
    focusOn(outside);
    press("ctrl+n");
    press("ctrl+shift+n");
    // Two is reached only when both chords have acted, one from each column. The pairs below are
    // checked in the same way.
    EXPECT_TRUE(eventually([&] { return newSessions == 2; })) << newSessions;
    press("ctrl+f");
    press("ctrl+shift+s");
    EXPECT_TRUE(eventually([&] { return finds.count() == 2; })) << finds.count();
    press("ctrl+d");
    press("ctrl+shift+j");
    EXPECT_TRUE(eventually([&] { return doSomething.count() == 2; })) << doSomething.count();
    EXPECT_TRUE(program.events.empty());

    // Ctrl+F and Ctrl+D post from a window of another kind too.
    const QPointer<QWidget> settings = app->openSettingsWindow();
    bringToFront(settings);
    press("ctrl+f");
    press("ctrl+d");
    EXPECT_TRUE(eventually([&] { return finds.count() == 3 && doSomething.count() == 3; }))
        << finds.count() << " " << doSomething.count();
    // Ctrl+W closes the window in front.
    press("ctrl+w");
    // The window may be deleted on closing or merely hidden. The guarded pointer is tested for
    // null first, so a deleted window is never asked whether it is visible.
    EXPECT_TRUE(eventually([&] { return settings.isNull() || !settings->isVisible(); }));

    // The menus open by their mnemonics.
    focusOn(outside);
    press("alt+h");
    EXPECT_TRUE(eventually([&] { return QApplication::activePopupWidget() != nullptr; }));
    auto* const help = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), "&Help");
    press("Escape");
    // The first Escape can close the menu but leave the menu bar itself in keyboard mode; the
    // second one leaves that too, so that later keys go to the window again.
    press("Escape");
    EXPECT_TRUE(eventually([&] { return QApplication::activePopupWidget() == nullptr; }));

    focusOn(outside);
    press("ctrl+q");
    EXPECT_TRUE(eventually([&] { return app->model().sessionWindowsService().isTerminating(); }));
}

} // namespace
} // namespace pelicarte
