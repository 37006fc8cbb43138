#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include <QCoreApplication>

#include "support/FollowedClock.h"
#include "support/LoopbackConnectionFactory.h"
#include "support/StandInAgent.h"
#include "support/SuiteWindowManager.h"
#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The readable view of a stand-in agent's session on the loopback sshd, made by its pane as the
// application makes it: attachments go up with the system scp through a client configuration's
// alias, replies go through the model's own connection.
class ReadingComposerLive : public testing::WindowedModelOverSshd {
protected:
    static void SetUpTestSuite() {
        WindowedModelOverSshd::SetUpTestSuite();
        testing::StandInAgent(*server).install({QStringLiteral("claude")});
    }

    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [](std::shared_ptr<SecretStoring>, std::shared_ptr<KnownHostsStoring>) {
                    return std::make_shared<testing::LoopbackConnectionFactory>(*server);
                });
        remote.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("uploadbox"));
        makeModel();
        // A copy: the server's own set-up commands write their alias over its file.
        QFile::copy(server->writeClientConfig(QStringLiteral("uploadbox")), config());
        agents.start(QStringLiteral("work"));
    }
    void TearDown() override {
        delete window.takeCentralWidget();
        // The overlay's cancelled status timers end on the next turn of the loop.
        QCoreApplication::processEvents();
        pane.reset();
        ModelOverSshd::TearDown();
    }

    QString config() const { return local.filePath(QStringLiteral("ssh_config")); }

    ToolReadingOverlay& open() {
        TerminalPaneView::Seams seams;
        seams.uploadTools.leadingArguments = {QStringLiteral("-F"), config()};
        seams.appStoreBuild = false;
        seams.clock = uploadClock;
        seams.log = &fixture.log;
        seams.sessionModel.log = &fixture.log;
        pane = std::make_unique<TerminalPaneView>(
            TerminalPaneView::Session{remote.id, QStringLiteral("work"), std::nullopt,
                                      std::nullopt},
            terminalPaneServicesOf(fixture), contributions, bus, focus, std::move(seams));
        auto* const overlay =
            qobject_cast<ToolReadingOverlay*>(ToolReadingOverlay::makeForPane(*pane, nullptr));
        window.setCentralWidget(overlay);
        window.resize(640, 480);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        return *overlay;
    }

    // Copies the file as a file manager does: its address on the clipboard.
    QString copyFile(const QString& name, const QByteArray& bytes) {
        QFile file(local.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        auto* const copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(file.fileName())});
        copied->setData(QStringLiteral("x-special/gnome-copied-files"),
                        "copy\n" + QUrl::fromLocalFile(file.fileName()).toEncoded());
        QGuiApplication::clipboard()->setMimeData(copied);
        return file.fileName();
    }
    // Ctrl+V in the field; the remote path once attached.
    QString paste(ToolReadingOverlay& overlay) {
        QPlainTextEdit* const field = overlay.composer()->field();
        overlay.pasteStatus.reset();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(testing::StandInAgent::waitUntil([&] {
            return overlay.pasteStatus && *overlay.pasteStatus != QStringLiteral("Uploading…");
        }));
        const QString status = overlay.pasteStatus.value_or(QString());
        EXPECT_TRUE(status.startsWith(QStringLiteral("Attached /tmp/pelicarte-upload.")))
            << status.toStdString();
        return status.mid(QStringLiteral("Attached ").size());
    }

    // The names these tests give the fixture's sshd and box.
    static inline testing::SshServer*& sshd = server;
    Server& remote = box;
    QTemporaryDir local;
    // Both uploads fall in one second.
    const QDateTime uploadTime{QDate(2025, 1, 2), QTime(3, 4, 5)};
    const testing::FollowedClock uploadClock{uploadTime};
    testing::StandInAgent agents{*server};
    // The overlay is made by hand, not through the pane.
    const PaneContributions contributions;
    WindowEventBus bus;
    WindowFocus focus;
    std::unique_ptr<TerminalPaneView> pane;
    QMainWindow window;
};

// Two files pasted in one second go up under two names into one private folder; the reply with
// their paths reaches the agent.
TEST_F(ReadingComposerLive, PastedFilesGoUpAndTheReplyWithTheirPathsReachesTheAgent) {
    ToolReadingOverlay& overlay = open();
    QPlainTextEdit* const field = overlay.composer()->field();
    field->setFocus();
    field->setPlainText(QStringLiteral("look at"));
    field->moveCursor(QTextCursor::End);

    copyFile(QStringLiteral("notes.txt"), "first");
    const QString first = paste(overlay);
    copyFile(QStringLiteral("notes.txt"), "second");
    const QString second = paste(overlay);
    const QString folder = first.section(u'/', 0, -2);
    EXPECT_EQ(first, folder + QStringLiteral("/20250102_030405.txt"));
    EXPECT_EQ(second, folder + QStringLiteral("/20250102_030405_2.txt"));
    EXPECT_EQ(sshd->runAsKeyUser("cat " + first), "first");
    EXPECT_EQ(sshd->runAsKeyUser("cat " + second), "second");
    EXPECT_EQ(sshd->runAsKeyUser("stat -c %a " + folder).trimmed(), "700");
    EXPECT_EQ(pane->briefDraft().get(), "look at " + first + " " + second + " ");

    // The agent's records outlive its session: an earlier test's submissions may be there.
    const qsizetype submitted = agents.submitted(QStringLiteral("work")).size();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testing::StandInAgent::waitUntil([&] {
        return agents.submitted(QStringLiteral("work")).size() > submitted;
    })) << overlay.sendError.value_or(QStringLiteral("(no error)")).toStdString();
    EXPECT_EQ(agents.submitted(QStringLiteral("work")).mid(submitted),
              QList<QByteArray>{("look at " + first + " " + second).toUtf8()});
    EXPECT_TRUE(testing::StandInAgent::waitUntil([&] { return !overlay.sending; }));
    EXPECT_FALSE(overlay.sendError.has_value());
    EXPECT_EQ(pane->briefDraft().get(), QString());
}

// An agent that no longer takes Enter keeps the typed reply in its box, where the screen shows it
// with the attachment's path; the composer then gets the reply back with the unconfirmed line.
TEST_F(ReadingComposerLive, AReplyTheAgentLeavesInItsBoxShowsOnItsScreenAndComesBack) {
    ToolReadingOverlay& overlay = open();
    const qsizetype submitted = agents.submitted(QStringLiteral("work")).size();
    agents.control(QStringLiteral("work"), QStringLiteral("deaf"));
    QPlainTextEdit* const field = overlay.composer()->field();
    field->setFocus();
    field->setPlainText(QStringLiteral("read"));
    field->moveCursor(QTextCursor::End);
    copyFile(QStringLiteral("plan.md"), "the plan");
    const QString path = paste(overlay);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/20250102_030405.md"))) << path.toStdString();

    QTest::keyClick(field, Qt::Key_Return);
    // The send ends first: each look at the screen blocks the loop the send runs on.
    ASSERT_TRUE(testing::StandInAgent::waitUntil([&] { return !overlay.sending; }));
    const auto screen = [] {
        return QString::fromUtf8(
            sshd->runAsKeyUser(QStringLiteral("tmux capture-pane -p -J -t '=work:'")));
    };
    EXPECT_TRUE(testing::StandInAgent::waitUntil([&] {
        return screen().contains(QStringLiteral("read ") + path);
    })) << screen().toStdString();
    EXPECT_EQ(agents.submitted(QStringLiteral("work")).size(), submitted);
    EXPECT_EQ(pane->briefDraft().get(), QStringLiteral("read ") + path);
    EXPECT_EQ(overlay.sendError,
              QStringLiteral("We couldn’t confirm your reply went through — we’ve alerted you. "
                             "Check the session, and resend if it isn’t there."));
}

} // namespace
} // namespace pelicarte
