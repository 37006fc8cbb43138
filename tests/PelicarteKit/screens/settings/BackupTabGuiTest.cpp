/*
 * Exercises the settings tab that exports and imports workspaces and servers as a file and backs
 * them up to an account. A rig builds the model over a fake account service, shows the settings on
 * this tab and answers the file panels and the import question from its own fields, so a test sets
 * those fields and then clicks. Account requests pass through a wrapper that can hold them, which
 * makes the in-flight state observable. The last test uses the real dialogs and works them with
 * key presses from timers, because they block the caller while open.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "support/OnboardingScreenshots.h"

#include "fakes/FakeSettingsSyncService.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/HeldSettingsSync.h"
#include "PelicarteKit/account/SettingsSyncClient.h"
#include "PelicarteKit/screens/settings/BackupTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"

#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"
#include "support/model/IdentityServiceAt.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeSettingsSyncService;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::HeldSettingsSync;
using pelicarte::testing::savedServerList;
using pelicarte::testing::saveServers;

namespace backup_tab_gui_test {

// Behaves like the in-memory store except that saving workspaces throws. The exception's text is
// what the status line repeats after "Import failed: ".
class RefusingWorkspaceStore : public InMemoryWorkspaceStore {
public:
    void saveAll(const QList<Workspace>&) override { throw std::runtime_error("disk full"); }
};

// The settings view on its Backup tab over a model backing up to the fake account, with the file
// panels and the question answered by the test unless it asks for the real ones.
class BackupRig {
    // The rig's paths and mode as the panels' and the question's answers.
    class Answers : public BackupDialogs {
    public:
        // Keeps a reference to the rig and reads its fields at each call, so a test can change the
        // answers between two clicks. An empty optional stands for a cancelled panel or question.
        explicit Answers(const BackupRig& rig) : m_rig(rig) {}
        std::optional<QString> chooseExportFile(QWidget*) override { return m_rig.exportPath; }
        std::optional<QString> chooseImportFile(QWidget*) override { return m_rig.importPath; }
        std::optional<WorkspaceImportMode> askImportMode(QWidget*) override { return m_rig.mode; }

    private:
        const BackupRig& m_rig;
    };

public:
    explicit BackupRig(bool realDialogs = false,
                       const std::function<void(AppModelFixture&)>& prepare = {}) {
        fixture.dependencies.settingsSyncClient = sync;
        if (prepare)
            prepare(fixture);
        model = &fixture.make();
        SettingsView::Environment environment;
        if (!realDialogs)
            environment.backupDialogs = std::make_shared<Answers>(*this);
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        view = new SettingsView(settingsViewServices(*model), std::move(environment), window.get());
        window->resize(SettingsView::baseSize);
        view->tabs().setCurrentWidget(&tab());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    BackupTab& tab() const { return *view->findChild<BackupTab*>(); }
    // The name must belong to an existing button, as the result is dereferenced unchecked; the
    // same holds for the label and visibility helpers below.
    QPushButton& button(const char* name) const {
        return *view->findChild<QPushButton*>(QLatin1String(name));
    }
    QLabel& label(const char* name) const { return *view->findChild<QLabel*>(QLatin1String(name)); }
    // True only if the widget is really on screen: a hidden parent makes it false as well.
    bool shows(const char* name) const { return view->findChild<QWidget*>(name)->isVisible(); }
    const pelicarte::testing::IsolatedGatewaySession& gateway() const { return fixture.gateway; }
    void shot(const QString& name) const {
        QTest::qWait(20);
        pelicarte::testing::keepScreenshot(window->grab().toImage(),
                                           QStringLiteral("backup-") + name);
    }
    // Returns the full path. The file is closed when the function returns, so the bytes are on
    // disk before the path is used.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir folder;
    AppModelFixture fixture;
    FakeSettingsSyncService account;
    QNetworkAccessManager network;
    // Has to stay below `account` and `network`: members are initialised in declaration order, and
    // this one uses the account's address and the network manager.
    const std::shared_ptr<HeldSettingsSync> sync =
        std::make_shared<HeldSettingsSync>(std::make_shared<SettingsSyncClient>(
            std::make_shared<pelicarte::testing::IdentityServiceAt>(network, account.address())));
    AppModel* model = nullptr;
    // Owns the settings view, which is its child. Being declared after the fixture, the window is
    // destroyed first, while the model behind its widgets still exists.
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
    std::optional<QString> exportPath;
    std::optional<QString> importPath;
    std::optional<WorkspaceImportMode> mode;
};

Server server(const QString& name) {
    Server made = pelicarte::testing::namedServer(name);
    made.username = QStringLiteral("me");
    return made;
}

TEST(BackupTab, ExportAndImportReportEveryOutcomeOnTheStatusLine) {
    BackupRig rig;
    const Server kept = server(QStringLiteral("Kept"));
    saveServers(rig.model->savedServersService(), {kept});
    rig.shot(QStringLiteral("signed-out"));

    // A cancelled panel writes nothing and shows nothing.
    rig.button("backupExport").click();
    EXPECT_FALSE(rig.tab().importStatus());
    EXPECT_FALSE(rig.shows("backupImportStatus"));

    // Over a longer file, the export replaces it whole.
    rig.exportPath = rig.write(QStringLiteral("Pelicarte-export.json"), QByteArray(100'000, ' '));
    rig.button("backupExport").click();
    EXPECT_EQ(rig.label("backupImportStatus").text(), "Exported to Pelicarte-export.json");
    QFile written(*rig.exportPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_LT(bytes.size(), 100'000);
    EXPECT_TRUE(QJsonDocument::fromJson(bytes).isObject());
    rig.shot(QStringLiteral("exported"));

    // An empty `file` means the picker was cancelled, an empty `mode` that the question was.
    struct Case {
        const char* name;
        std::optional<QString> file;
        std::optional<WorkspaceImportMode> mode;
        QString status;
    };
    const QString exported = *rig.exportPath;
    // The cases share one rig and run in order. The two cancelled ones come first and expect the
    // export's message to be still there, since cancelling leaves the status line as it was. The
    // real import comes last because it replaces the saved server.
    const Case cases[] = {
        {"question cancelled", exported, std::nullopt, "Exported to Pelicarte-export.json"},
        {"picker cancelled", std::nullopt, WorkspaceImportMode::merge,
         "Exported to Pelicarte-export.json"},
        {"newer format",
         rig.write("newer.json", R"({"formatVersion": 2, "exportedAt": "2027-01-15T10:00:00Z",
                                     "workspaces": [], "servers": []})"),
         WorkspaceImportMode::overwrite,
         "That export was written by a newer Pelicarte (format 2). Update this build to import "
         "it."},
        {"not an export", rig.write("other.json", R"({"name": "package"})"),
         WorkspaceImportMode::merge, "That file doesn't look like an Pelicarte export."},
        {"imported", exported, WorkspaceImportMode::overwrite,
         "Imported. Workspaces: 0 added, 0 updated. Servers: 1 added, 0 updated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.importPath = c.file;
        rig.mode = c.mode;
        rig.button("backupImport").click();
        EXPECT_EQ(rig.label("backupImportStatus").text(), c.status);
        // Holds in each case for different reasons: cancelled and refused imports leave the one
        // server in place, and the final overwrite puts one imported server where the old one was.
        EXPECT_EQ(savedServerList(rig.model->savedServers()).size(), 1);
    }
    // The count alone cannot tell a replaced server from an untouched one; the differing lifetime
    // token shows that the record was made anew by the import.
    EXPECT_NE(savedServerList(rig.model->savedServers()).first().lifetimeToken, kept.lifetimeToken);
    rig.shot(QStringLiteral("imported"));
}

TEST(BackupTab, AFailedImportSaveIsReported) {
    BackupRig rig(false, [](AppModelFixture& fixture) {
        fixture.dependencies.workspaceStore = std::make_shared<RefusingWorkspaceStore>();
    });
    // Exporting first provides a valid file, so that the import gets as far as saving and fails
    // there.
    rig.exportPath = rig.folder.filePath(QStringLiteral("out.json"));
    rig.button("backupExport").click();
    rig.importPath = rig.exportPath;
    rig.mode = WorkspaceImportMode::merge;
    rig.button("backupImport").click();
    EXPECT_EQ(rig.label("backupImportStatus").text(), "Import failed: disk full");
}

// Walks one account through its states in turn: signed out, expired, signed in, backup in flight,
// backed up, restored. Each stage starts from the one before it.
TEST(BackupTab, AccountCardFollowsTheAccountAndTheBackup) {
    BackupRig rig;
    EXPECT_EQ(rig.label("backupAccountNotice").text(),
              "Sign in on the Account tab to turn this on.");
    EXPECT_FALSE(rig.shows("backupBackUpNow"));

    rig.gateway().signIn();
    // A session has to exist before it can expire, hence the sign-in just before.
    rig.gateway().expire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shows("backupAccountNotice"); }, 2000));
    EXPECT_EQ(rig.label("backupAccountNotice").text(),
              "Your session expired — sign in again on the Account tab to back up or restore.");
    EXPECT_FALSE(rig.shows("backupRestore"));
    rig.shot(QStringLiteral("expired"));

    rig.gateway().signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shows("backupBackUpNow"); }, 2000));
    EXPECT_FALSE(rig.shows("backupAccountNotice"));
    // Signed in but with no backup made yet, the card shows neither a time nor a status.
    EXPECT_FALSE(rig.shows("backupLastSynced"));
    EXPECT_FALSE(rig.shows("backupCloudStatus"));
    EXPECT_FALSE(rig.shows("backupSpinner"));

    // Held before the click, so that the request cannot finish before the spinner and the disabled
    // buttons have been checked.
    rig.sync->hold();
    rig.button("backupBackUpNow").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shows("backupSpinner"); }, 2000));
    EXPECT_FALSE(rig.button("backupBackUpNow").isEnabled());
    EXPECT_FALSE(rig.button("backupRestore").isEnabled());
    rig.shot(QStringLiteral("in-flight"));
    rig.sync->release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.label("backupCloudStatus").text() == "Backed up to your account."; },
        5000));
    EXPECT_TRUE(rig.button("backupBackUpNow").isEnabled());
    // The time comes from the fixture's own clock, not the system's, so the text can be matched
    // exactly.
    EXPECT_EQ(rig.label("backupLastSynced").text(),
              "Last synced " +
                  QLocale().toString(rig.fixture.now.toLocalTime(), QLocale::ShortFormat) + ".");
    // One press leads to one upload, even with the request held for a while.
    EXPECT_EQ(rig.account.countOf("PUT"), 1);
    rig.shot(QStringLiteral("backed-up"));

    rig.button("backupRestore").click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.label("backupCloudStatus").text() == "Restored from your account."; },
        5000));
    rig.shot(QStringLiteral("restored"));
}

// Runs `answer` on the modal dialog that the press opens, once it shows.
template <typename Dialog> void whenShown(const std::function<void(Dialog&)>& answer, bool* seen) {
    // Schedule this before the press that opens the dialog: the press blocks, and the timer then
    // fires in the dialog's event loop.
    QTimer::singleShot(50, [answer, seen] {
        if (auto* const dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            *seen = true;
            answer(*dialog);
        } else {
            // Nothing is open yet, or the active dialog is of another type: try again in 50 ms.
            // `seen` must therefore stay alive until the dialog has come up.
            whenShown(answer, seen);
        }
    });
}

TEST(BackupTab, TheRealPanelsAndQuestionWorkFromTheKeyboard) {
    BackupRig rig(true);
    // Signed in so that the account buttons are visible for the check of the tab order at the end.
    rig.gateway().signIn();
    const QString target = rig.folder.filePath(QStringLiteral("by-keyboard.json"));

    bool seen = false;
    whenShown<QFileDialog>(
        [&target](QFileDialog& panel) {
            EXPECT_EQ(panel.windowTitle(), "Export Pelicarte Workspaces & Servers");
            EXPECT_EQ(panel.nameFilters(), QStringList{"JSON (*.json)"});
            // The line edit looked up next exists only in Qt's own file dialog; a native panel has
            // no such child.
            EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
            auto* const name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_TRUE(name->text().startsWith("Pelicarte-export-"));
            // Replaces the suggested name with a full path, so the export lands in the temporary
            // folder whatever directory the panel opened in.
            name->setText(target);
            QTest::keyClick(name, Qt::Key_Return);
        },
        &seen);
    rig.button("backupExport").setFocus();
    // Does not return until the panel has closed, so `seen` and the file can be checked at once.
    QTest::keyClick(&rig.button("backupExport"), Qt::Key_Space);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QFile::exists(target));

    // The question: its three buttons with their roles; Escape cancels, Return adds.
    QHash<QString, QMessageBox::ButtonRole> roles;
    seen = false;
    whenShown<QMessageBox>(
        [&roles](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                roles.insert(button->text(), box.buttonRole(button));
            EXPECT_EQ(box.text(), "Import this file?");
            EXPECT_EQ(box.informativeText(),
                      "\"Add\" keeps your current workspaces and servers and brings in anything "
                      "new. \"Replace\" wipes what's here and uses the imported set.");
            pelicarte::testing::keepScreenshot(box.grab().toImage(),
                                               QStringLiteral("backup-question"));
            QTest::keyClick(&box, Qt::Key_Escape);
        },
        &seen);
    // Called directly, which brings up the question without choosing a file first. Escape yields
    // an empty optional, the same answer as a cancelled question in the rig.
    EXPECT_FALSE(BackupDialogs().askImportMode(rig.window.get()));
    EXPECT_TRUE(seen);
    EXPECT_EQ(roles, (QHash<QString, QMessageBox::ButtonRole>{
                         {"Add to what's here", QMessageBox::AcceptRole},
                         {"Replace everything", QMessageBox::DestructiveRole},
                         {"Cancel", QMessageBox::RejectRole}}));
    // Return presses the default button, which is the one that adds, so a hasty key press does not
    // wipe the existing data.
    whenShown<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, &seen);
    EXPECT_EQ(BackupDialogs().askImportMode(rig.window.get()), WorkspaceImportMode::merge);

    // The account card follows the sign-in asynchronously; the audit has to wait until its buttons
    // are shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shows("backupBackUpNow"); }, 2000));
    rig.shot(QStringLiteral("signed-in"));
    const auto audit = pelicarte::testing::auditAccessibility(*rig.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // Each of the four actions must be reachable with the Tab key.
    for (const char* name : {"backupExport", "backupImport", "backupBackUpNow", "backupRestore"})
        EXPECT_TRUE(audit.tabOrder.contains(&rig.button(name))) << name;
}

} // namespace backup_tab_gui_test
