#include "FixtureAppModels.h"

#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/SessionWindow.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowContent.h"
#include "PelicarteKit/welcome/SplashController.h"

#include "Kestrix/view/TerminalView.h"

#include "support/RunTask.h"
#include "support/TerminalText.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace quiet_start_gui_test {

// Every warning Qt prints while it lives, from any thread; each is passed on as well.
class QtWarningRecorder {
public:
    QtWarningRecorder() {
        s_recorder = this;
        s_previous = qInstallMessageHandler(&QtWarningRecorder::record);
    }
    ~QtWarningRecorder() {
        qInstallMessageHandler(s_previous);
        s_recorder = nullptr;
    }
    QtWarningRecorder(const QtWarningRecorder&) = delete;
    QtWarningRecorder& operator=(const QtWarningRecorder&) = delete;

    QStringList warnings() const {
        const QMutexLocker locker(&m_mutex);
        return m_warnings;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            const QMutexLocker locker(&s_recorder->m_mutex);
            s_recorder->m_warnings.append(text);
        }
        s_previous(type, context, text);
    }

    static inline QtWarningRecorder* s_recorder = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

// What the session window's terminal holds, scrollback included.
QString terminalText(SessionWindow& window) {
    auto* const view = window.findChild<kestrix::TerminalView*>();
    return view ? testing::terminalText(view->terminal()) : QString();
}

// The application as the executable builds it, against a real sshd and tmux, under openbox.
class QuietStartGuiTest : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.servers->saveAll({box});
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
        // A launch decision of the test's own, on its new settings: the process's own may have
        // been made by an earlier test.
        DefaultsStore& defaults = *fixture.dependencies.standardDefaults;
        splash = std::make_unique<SplashController>(defaults, defaults);
    }

    std::unique_ptr<SplashController> splash;
};

// Each warning Qt prints is a fault of ours: a widget painted inside another one's painting, a
// timer stopped from a thread that does not own it.
TEST_F(QuietStartGuiTest, StartingAndOpeningTheFirstSessionPrintNoQtWarning) {
    server->runAsKeyUser("tmux new-session -d -s alpha");
    const QtWarningRecorder recorder;
    QSignalSpy tours(&AppEventBus::shared(), &AppEventBus::showWelcomeTour);
    auto app = std::make_unique<PelicarteApplication>(
        std::make_shared<AppFeatures>(*splash),
        std::make_shared<FixtureAppModels>(fixture.dependencies));
    app->delegate().applicationDidFinishLaunching();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->openMainWindow()));

    // The first launch's splash, on a new settings folder: it fades in, waits and hands over to
    // the tour.
    ASSERT_EQ(splash->mode().get(), SplashMode::firstInstall);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tours.isEmpty(); }, 20000));

    testing::runTask(app->model().sessionDiscoveryService().refreshSessions(box.id));
    SessionWindow* const window =
        app->openSessionWindow({box.id, QStringLiteral("alpha"), std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->content().pane().sessionModel().channel() != nullptr; }, 20000));
    // Written to the pane's terminal rather than typed into its shell: on a busy machine the
    // shell's input may hold more than our keys (its completion list took them once).
    server->runAsKeyUser("echo quiet-$((6*7)) > \"$(tmux display-message -p -t =alpha: "
                         "'#{pane_tty}')\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminalText(*window).contains("quiet-42"); }, 20000))
        << terminalText(*window).toStdString();
    app->quit();
    app.reset();
    EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
}

} // namespace quiet_start_gui_test
} // namespace pelicarte
