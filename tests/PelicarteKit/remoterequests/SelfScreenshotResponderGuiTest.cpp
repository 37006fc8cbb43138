/*
 * Runs the self-screenshot responder against real windows of this process: a request file goes
 * into the exchange folder, the responder is drained by hand, and the result file is read back and
 * decoded. The fixture sets the data folder, secret and settings, builds the responder, then shows
 * its windows and repeats their activation until the listing has a known order. Titles and indexes
 * in the tests are resolved against that order. Written images are compared with what the widgets
 * grab of themselves, and refusals are checked by their error text.
 */
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/remoterequests/views/SelfScreenshotResponder.h"

#include "PelicarteCore/services/SelfScreenshotProtocol.h"

#include "support/SuiteWindowManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace self_screenshot_responder_test {

const QString secret = QStringLiteral("shot-secret");

// Three windows under openbox, activated untitled, then "Beta", then "Alpha Main" (with a menu
// bar), and a tool palette that never counts; a responder over a real "selfshot" folder.
class SelfScreenshotResponderGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_windowManager = new pelicarte::testing::SuiteWindowManager; }
    static void TearDownTestSuite() { delete s_windowManager; }

    // The old data home is saved in the initializer list, before the body overwrites it. The new
    // one has to agree with folder(), and the secret with the one ask() fills in, or the responder
    // would not find or accept the requests.
    SelfScreenshotResponderGuiTest() : m_previousDataHome(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("PELICARTE_SELFSHOT_SECRET", secret.toUtf8());
        responder = SelfScreenshotResponder::make(0.6, *defaults);
        alpha.setWindowTitle("Alpha Main");
        alpha.menuBar()->addMenu("File");
        alpha.setCentralWidget(new QLabel("content of alpha"));
        alpha.resize(400, 300);
        beta.setWindowTitle("Beta");
        beta.resize(300, 200);
        untitled.resize(200, 150);
        palette.setWindowTitle("Palette");
        // The responder lists every window of the process: windows an earlier test left behind
        // (deleted later, or kept by what outlives it) go out of sight first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This also hides the fixture's own windows, which are top-level widgets too, so it has to
        // run before they are shown.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        // A constructor can't use the ASSERT macros, because they return a value-less result from
        // a function; hence EXPECT here and below.
        for (QWidget* window : std::initializer_list<QWidget*>{&untitled, &beta, &alpha, &palette})
            EXPECT_TRUE(pelicarte::testing::SuiteWindowManager::showExposed(*window));
        // Under load the window manager may still move the focus to a window mapped a moment
        // earlier; the activations are repeated until the order they leave is the one asked.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The window activated last is listed first, so untitled, beta, alpha gives "Alpha
                // Main", "Beta", "".
                for (QWidget* window : std::initializer_list<QWidget*>{&untitled, &beta, &alpha}) {
                    window->activateWindow();
                    if (!QTest::qWaitForWindowActive(window))
                        return false;
                }
                // Leaves a moment for a late focus change to arrive, so that the listing below
                // sees the order that lasts.
                QTest::qWait(50);
                SelfShotRequest list;
                list.listWindows = true;
                return ask(list).windows == QStringList({"Alpha Main", "Beta", ""});
            },
            20000));
    }
    ~SelfScreenshotResponderGuiTest() override {
        qputenv("XDG_DATA_HOME", m_previousDataHome);
        qunsetenv("PELICARTE_SELFSHOT_SECRET");
    }

    QString folder() const { return m_home.filePath("data/Pelicarte/selfshot"); }
    QString output(const QString& name) const { return m_home.filePath(name); }
    // Plays one whole exchange on the calling thread. A new id for each request keeps an earlier
    // answer from being read as this one. The secret is filled in only when empty, which lets a
    // test send a wrong one. A missing result file becomes a failed result with the error "no
    // result" instead of a crash.
    SelfShotResult ask(SelfShotRequest request) {
        request.id = QStringLiteral("S%1").arg(++m_asked);
        if (request.secret.isEmpty())
            request.secret = secret;
        const FileExchangeFolder exchange(folder());
        exchange.write(SelfScreenshotProtocol::requestFileName(request.id),
                       RemoteControlProtocol::encode(request));
        // Handles the waiting request at once, so the tests need neither start() nor a polling
        // interval.
        responder->drain();
        const auto bytes = exchange.read(SelfScreenshotProtocol::resultFileName(request.id));
        return bytes ? SelfScreenshotProtocol::decodeResult(*bytes)
                     : SelfShotResult{"none", false, {}, QString("no result"), {}};
    }
    static SelfShotRequest shot(const QString& path, std::optional<QString> title = {},
                                std::optional<qint64> index = {}, bool fullWindow = false) {
        SelfShotRequest request;
        request.outputPath = path;
        request.windowTitle = std::move(title);
        request.windowIndex = index;
        request.fullWindow = fullWindow;
        return request;
    }
    // Brings both images to one pixel format, so that a comparison is about the colours and not
    // about the format that loading a PNG or grabbing a widget happened to give.
    static QImage comparable(const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB32);
    }

    static inline pelicarte::testing::SuiteWindowManager* s_windowManager = nullptr;
    // Declared before defaults, whose initializer takes a path from it, and therefore removed
    // after the store and the responder are gone.
    QTemporaryDir m_home;
    QByteArray m_previousDataHome;
    // Declared before the responder and so destroyed after it. A later change made through this
    // store has to reach the running responder.
    std::shared_ptr<DefaultsStore> defaults = DefaultsStore::inFile(m_home.filePath("shot.ini"));
    std::unique_ptr<SelfScreenshotResponder> responder;
    QMainWindow alpha;
    QWidget beta;
    QWidget untitled;
    QWidget palette{nullptr, Qt::Tool};

private:
    int m_asked = 0;
};

TEST_F(SelfScreenshotResponderGuiTest, ListsWindowsFrontToBackAndExplainsMisses) {
    ASSERT_TRUE(responder);
    SelfShotRequest list;
    list.listWindows = true;
    const SelfShotResult listed = ask(list);
    EXPECT_TRUE(listed.ok);
    EXPECT_EQ(listed.windows, QStringList({"Alpha Main", "Beta", ""}));

    // With both a title and an index given, the title decides: index 0 exists, yet the request
    // fails.
    const SelfShotResult byTitle = ask(shot(output("x.png"), "zzz", 0));
    EXPECT_EQ(byTitle.error, "no window matched title containing \u201Czzz\u201D. Available: [0] "
                             "Alpha Main, [1] Beta, [2] (untitled)");
    EXPECT_EQ(byTitle.windows, listed.windows);
    // An empty title counts as no title, so the index is used; 3 is one past the last of the three
    // windows.
    EXPECT_EQ(ask(shot(output("x.png"), "", 3)).error,
              "no window matched index 3. Available: [0] Alpha Main, [1] Beta, [2] (untitled)");
    EXPECT_FALSE(QFile::exists(output("x.png")));

    beta.showMinimized();
    // Minimizing goes through the window manager and takes effect later, so the request has to
    // wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return beta.isMinimized(); }));
    EXPECT_EQ(ask(shot(output("x.png"), "BETA")).error,
              "window \u201CBeta\u201D is minimized; restore it first");
}

TEST_F(SelfScreenshotResponderGuiTest, WritesTheWholeWindowOrItsContentAsTheWidgetsDrawThem) {
    // The title matches as a part of the name and without regard to case, and the upper-case
    // extension is kept in the path.
    const SelfShotResult full = ask(shot(output("full.PNG"), "alpha", {}, true));
    ASSERT_TRUE(full.ok) << full.error.value_or("").toStdString();
    EXPECT_EQ(full.outputPath, output("full.PNG"));
    const QImage whole(output("full.PNG"));
    EXPECT_EQ(comparable(whole), comparable(alpha.grab().toImage()));

    // No selector: the active window, without its menu bar.
    ASSERT_TRUE(ask(shot(output("content.png"))).ok);
    const QImage content(output("content.png"));
    EXPECT_EQ(comparable(content), comparable(alpha.centralWidget()->grab().toImage()));
    // Leaving out the menu bar takes away height but no width.
    EXPECT_EQ(content.width(), whole.width());
    EXPECT_LT(content.height(), whole.height());

    ASSERT_TRUE(ask(shot(output("beta.png"), {}, 1)).ok);
    // The image is in device pixels: a window of 300 by 200 at a ratio of 2 gives 600 by 400.
    EXPECT_EQ(QImage(output("beta.png")).size(), beta.size() * beta.devicePixelRatio());
}

// A link planted at the output path is replaced, never followed; what is neither a file nor a
// link stays and the answer says why.
TEST_F(SelfScreenshotResponderGuiTest, TheImageReplacesALinkAndRefusesWhatIsNotAFile) {
    QFile victim(output("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("untouched");
    victim.close();
    ASSERT_TRUE(QFile::link(output("victim.txt"), output("link.png")));
    ASSERT_TRUE(ask(shot(output("link.png"), "Beta")).ok);
    EXPECT_FALSE(QFileInfo(output("link.png")).isSymLink());
    EXPECT_FALSE(QImage(output("link.png")).isNull());
    // Reading the link's old target again shows that the image bytes did not go through the link.
    QFile check(output("victim.txt"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "untouched");

    ASSERT_TRUE(QDir(m_home.path()).mkdir("folder.png"));
    const SelfShotResult intoFolder = ask(shot(output("folder.png"), "Beta"));
    EXPECT_FALSE(intoFolder.ok);
    EXPECT_TRUE(intoFolder.error.value_or("").startsWith("failed to write PNG: "));
    EXPECT_TRUE(QFileInfo(output("folder.png")).isDir());
    // A missing parent folder is reported as a write failure too.
    EXPECT_TRUE(ask(shot(output("missing/x.png"), "Beta"))
                    .error.value_or("")
                    .startsWith("failed to write PNG: "));
}

TEST_F(SelfScreenshotResponderGuiTest, TheSettingDecidesPollingAtStartAndAnswersPerRequest) {
    // Nothing has written the setting yet, so this also shows that an absent value counts as on.
    responder->start();
    EXPECT_TRUE(responder->isRunning());
    SelfShotRequest wrong = shot(output("x.png"));
    wrong.secret = "other";
    EXPECT_EQ(ask(wrong).error, "wrong secret");
    EXPECT_EQ(ask(shot("x.png")).error, "output path must be absolute");
    defaults->set(SelfScreenshotProtocol::enabledKey, false);
    // The responder was started while the setting was on; it still refuses, because the setting is
    // read again for the request.
    EXPECT_EQ(ask(shot(output("x.png"))).error, "self-screenshot feature is turned off");

    auto idle = SelfScreenshotResponder::make(0.6, *defaults);
    idle->start();
    EXPECT_FALSE(idle->isRunning());
}

} // namespace self_screenshot_responder_test
