/*
 * Drives export and import through the menu commands, the Qt file panel and the import question,
 * with two main windows open to check that both show the same result. A command blocks while its
 * panel is open, so withPanel() starts a timer beforehand that answers from inside the panel's
 * event loop. The import question does not block: the tests find it as a child of each window
 * after choose() returns. Status sentences expire on the fixture's clock, which the tests advance
 * by hand.
 */
#include "MenuAppFixture.h"

#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/ImportQuestion.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/WorkspaceTransfer.h"

#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;

class WorkspaceTransferGuiTest : public testing::MenuAppFixture {
protected:
    // The one saved server matters later: it is what the exports contain and what the server
    // counts in the tests refer to.
    void SetUp() override {
        PelicarteApplication& application = makeApp();
        first = application.openMainWindow();
        second = application.openMainWindow();
        ASSERT_NO_FATAL_FAILURE(activate(first));
        testing::saveServers(application.model().savedServersService(),
                             {testing::namedServer("Build")});
    }

    // Runs the command; when its file panel opens, the answer gets it (none cancels it). The
    // answer runs on every poll until it returns true, as the panel settles its folder first.
    void withPanel(QAction* command, const std::function<bool(QFileDialog&)>& answer) {
        // Timer, counter and answer are captured by reference. That holds because trigger()
        // returns only after the panel has closed, while these locals still exist.
        QTimer poll;
        poll.setInterval(20);
        int polls = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* const panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible())
                return;
            // Recorded at the first sight of the panel, before an answer changes the selection, so
            // seenName is the name the application proposed.
            if (seenPanel.isEmpty()) {
                seenPanel = panel->windowTitle();
                seenName = panel->selectedFiles().value(0);
            }
            if (!answer) {
                panel->reject();
            } else if (!answer(*panel)) {
                // A panel that never takes the answer fails the test instead of hanging it.
                if (++polls < 100)
                    return;
                // Reached on the 100th failed try, about two seconds at 20 ms a poll. The panel is
                // then rejected, as trigger() would otherwise never return.
                ADD_FAILURE() << "the panel kept "
                              << panel->selectedFiles().join(",").toStdString();
                panel->reject();
            }
            poll.stop();
        });
        // An empty title makes the next panel count as unseen; without this the values of an
        // earlier call would remain.
        seenPanel.clear();
        poll.start();
        command->trigger();
    }

    void choose(QAction* command, const QString& path) {
        withPanel(command, [&](QFileDialog& panel) {
            // Typed into the name field, as a user would.
            auto* const name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // False asks withPanel() to try again on the next poll.
            if (!name)
                return false;
            name->setText(path);
            // While the panel is still settling its folder, the typed path may not be what it
            // reports as selected. Accepting then could take another file, so the text is set
            // again on the next poll.
            if (panel.selectedFiles() != QStringList{path})
                return false;
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // it still runs the QFileDialog version.
            static_cast<QDialog&>(panel).accept(); // QFileDialog checks the name
            return true;
        });
    }

    // Returns the full path. The file is closed, and its content flushed, when the local QFile is
    // destroyed on return.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // shown() uses the result without a null check, so each window must own this label even while
    // it is hidden.
    static QLabel* toast(MainWindow* window) {
        return window->findChild<QLabel*>(QStringLiteral("importStatusToast"));
    }
    // Null once the box has been deleted, not merely hidden, so waiting for null waits for the
    // window to let go of it.
    static QMessageBox* question(MainWindow* window) { return window->findChild<QMessageBox*>(); }
    // The sentence both windows show, or none when neither does.
    std::string shown() const {
        EXPECT_EQ(toast(first)->isVisible(), toast(second)->isVisible());
        EXPECT_EQ(toast(first)->text(), toast(second)->text());
        return toast(first)->isVisible() ? toast(first)->text().toStdString() : "<none>";
    }
    WorkspaceTransfer& transfer() const { return app->workspaceTransfer(); }
    const AppCommands::Actions& actions() const { return app->commands().actions(); }

    QTemporaryDir folder;
    MainWindow* first = nullptr;
    MainWindow* second = nullptr;
    QString seenPanel;
    QString seenName;
};

TEST_F(WorkspaceTransferGuiTest, ExportProposesTodaysNameAndACancelShowsNothing) {
    withPanel(actions().exportWorkspaces, nullptr);
    EXPECT_EQ(seenPanel, "Export Pelicarte Workspaces & Servers");
    // The panel reports a full path, and its folder depends on the machine, so only the end is
    // compared.
    EXPECT_TRUE(seenName.endsWith("/Pelicarte-export-" + QDate::currentDate().toString("yyyyMMdd") +
                                  ".json"))
        << seenName.toStdString();
    EXPECT_EQ(shown(), "<none>");

    withPanel(actions().importWorkspaces, nullptr);
    EXPECT_EQ(seenPanel, "Import Pelicarte Workspaces & Servers");
    EXPECT_EQ(shown(), "<none>");
    EXPECT_EQ(question(first), nullptr);

    choose(actions().exportWorkspaces, folder.filePath("saved.json"));
    EXPECT_EQ(shown(), "Exported to saved.json");
    EXPECT_TRUE(QFile::exists(folder.filePath("saved.json")));
    QImage shot(first->size(), QImage::Format_ARGB32);
    first->render(&shot);
    saveShot(shot, QStringLiteral("export-toast"));
}

TEST_F(WorkspaceTransferGuiTest, OneAnswerClosesTheQuestionInEveryWindow) {
    const QString exported = folder.filePath("servers.json");
    app->model().workspaceListService().writeExportBundle(exported);
    // Emptying the list after the export makes the import bring the server back as "1 added". The
    // workspace was left in place, so it counts as "1 updated".
    testing::saveServers(app->model().savedServersService(), {});

    choose(actions().importWorkspaces, exported);
    ASSERT_NE(question(first), nullptr);
    ASSERT_NE(question(second), nullptr);
    EXPECT_EQ(question(first)->text(), "Import workspaces and servers?");
    EXPECT_EQ(question(first)->informativeText(), ImportQuestion::message);
    QStringList buttons;
    for (const QAbstractButton* const button : question(first)->buttons())
        buttons.append(button->text());
    EXPECT_TRUE(buttons.contains("Add to what's here"));
    EXPECT_TRUE(buttons.contains("Replace everything"));
    ASSERT_NO_FATAL_FAILURE(activate(question(first)));
    const auto audit = testing::auditAccessibility(*question(first));
    EXPECT_TRUE(audit.passed()) << audit.report();

    // Answered in the second window only; the first must close its own question without a click.
    for (QAbstractButton* const button : question(second)->buttons())
        if (button->text() == "Add to what's here")
            button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question(first) && !question(second); }));
    EXPECT_EQ(transfer().pendingImportPath.get(), std::nullopt);
    EXPECT_EQ(shown(), "Imported. Workspaces: 0 added, 1 updated. Servers: 1 added, 0 updated.");
    EXPECT_EQ(testing::savedServerList(app->model().savedServers()).size(), 1);

    // Cancel imports nothing and shows nothing new.
    clock.advance(6s);
    choose(actions().importWorkspaces, exported);
    ASSERT_NE(question(first), nullptr);
    question(first)->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question(first) && !question(second); }));
    EXPECT_EQ(shown(), "<none>");
    EXPECT_EQ(transfer().pendingImportPath.get(), std::nullopt);
}

TEST_F(WorkspaceTransferGuiTest, EachOutcomeHasItsSentence) {
    const QString newer = write("newer.json", R"({"formatVersion": 2,
        "exportedAt": "2027-01-15T10:00:00Z", "workspaces": [], "servers": []})");
    const QString unrelated = write("package.json", R"({"name": "left-pad"})");
    // Never written, so opening it fails and the sentence ends with the system's own error text.
    const QString unreadable = folder.filePath("gone.json");
    struct Case {
        QString path;
        QString sentence;
    };
    const Case cases[] = {
        {newer, "That export was written by a newer version of Pelicarte (format 2). Update this "
                "build to import it."},
        {unrelated, "That file isn't an Pelicarte export."},
        {unreadable, "Couldn't read the file: No such file or directory"},
    };
    for (const Case& c : cases) {
        // Called directly, without panel or question. The clock stands still between cases, so
        // each sentence has to replace the one before it.
        transfer().performImport(c.path, WorkspaceImportMode::merge);
        EXPECT_EQ(shown(), c.sentence.toStdString());
    }
    // None of the three failures may touch the saved servers, so the one from SetUp() is still
    // alone.
    EXPECT_EQ(testing::savedServerList(app->model().savedServers()).size(), 1);
}

TEST_F(WorkspaceTransferGuiTest, ANewerSentenceOutlivesTheOldTimerAndAnEqualOneDoesNot) {
    const QString exported = folder.filePath("a.json");
    choose(actions().exportWorkspaces, exported);
    clock.advance(3s);
    // The export spoke at 0 s and the import speaks at 3 s. The export's timer fires at 6 s and
    // must leave the newer text alone; the import's own ends it at 9 s, which is why 8.999 s still
    // shows it.
    transfer().performImport(exported, WorkspaceImportMode::merge);
    const auto imported = shown();
    ASSERT_TRUE(imported.starts_with("Imported.")) << imported;
    clock.advance(3s); // the export's timer finds another sentence
    EXPECT_EQ(shown(), imported);
    clock.advance(2999ms);
    EXPECT_EQ(shown(), imported);
    clock.advance(1ms);
    EXPECT_EQ(shown(), "<none>");

    // The same sentence twice: the first timer clears the second early.
    QDir(folder.path()).mkpath("again");
    choose(actions().exportWorkspaces, folder.filePath("b.json"));
    clock.advance(4s);
    // Only the file name appears in the sentence, so another folder gives the same text. The first
    // timer compares texts and cannot tell the two apart: it fires at 4 + 2 = 6 s and clears a
    // sentence only 2 s old.
    choose(actions().exportWorkspaces, folder.filePath("again/b.json"));
    EXPECT_EQ(shown(), "Exported to b.json");
    clock.advance(2s);
    EXPECT_EQ(shown(), "<none>");
}

} // namespace
} // namespace pelicarte
