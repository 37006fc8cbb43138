/*
 * Exercises the settings tab that shows which agent instruction files exist on a server and lets
 * the user draft and save one of them. The fixture prepares the files in the home directory of a
 * loopback sshd, saves two servers in the model, and open() then shows the settings on this tab.
 * Loading and saving go over real SSH connections, so tests wait for the service's state to settle
 * and count accepted logins in the server's log to prove when a connection was or was not made.
 * Confirmation boxes block the click that opens them, so their answer is scheduled beforehand. The
 * last test needs no server and checks the draft editor's layout by itself.
 */
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "support/OnboardingScreenshots.h"
#include <QFile>

#include "PelicarteKit/instructions/AgentInstructionFiles.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/settings/AgentInstructionDraftEditorView.h"
#include "PelicarteKit/screens/settings/AgentSetupTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"

#include "PelicarteCore/tmux/AgentInstructionDraft.h"
#include "support/AccessibilityAudit.h"
#include "support/model/ModelOverSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace agent_setup_tab_gui_test {

using Kind = AgentInstructionReadinessLoadState::Kind;

// A fixed change time, given to the file in SetUp and formatted again by the test that reads the
// row.
const QDateTime claudeChangedAt = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);

// Answers the next question box with the button of that text, and keeps what it asked.
struct BoxAnswer {
    QString title;
    QString question;
    QString message;
    // Each entry is the button's text and its numeric role, such as "Cancel:" followed by the
    // number of QMessageBox::RejectRole.
    QStringList buttons;
};

// Call this before the click that opens the box: the click does not return until the box closes,
// and the timer fires inside the box's own event loop. While no message box is active it schedules
// itself again every 20 ms. What `seen` points to must live until the box has been answered.
void answerNextBox(const QString& buttonText, BoxAnswer* seen = nullptr) {
    QTimer::singleShot(20, [buttonText, seen] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return answerNextBox(buttonText, seen);
        // Recorded before the button is pressed, since the press closes the box.
        if (seen) {
            *seen = {box->windowTitle(), box->text(), box->informativeText(), {}};
            for (QAbstractButton* button : box->buttons())
                seen->buttons.append(button->text() + ":" +
                                     QString::number(box->buttonRole(button)));
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText)
                button->click();
    });
}

// The settings on the Agent setup tab, over a model whose saved servers are an unreachable
// "Alpha" first and the loopback sshd "Box", the default, second.
class AgentSetupTabGuiTest : public ModelOverSshd {
protected:
    // The home directory outlives a single test, so the provider folders are removed and built
    // anew; otherwise a draft saved by one test, and its backup, would be found by the next.
    void SetUp() override {
        home = server->keyUserHome();
        for (const char* folder : {"/.claude", "/.codex", "/.gemini", "/.qwen"})
            QDir(home + folder).removeRecursively();
        QDir().mkpath(home + "/.claude");
        QFile file(home + "/.claude/CLAUDE.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1234 bytes appear as "1.2 kB" in the row, and the exact size later shows that a
        // cancelled save left the file alone.
        file.write(QByteArray(1234, 'x'));
        file.close();
        // Done after the file is closed, because writing to it would move the change time again.
        runProgram("touch", {"-d", "@" + QString::number(claudeChangedAt.toSecsSinceEpoch()),
                             home + "/.claude/CLAUDE.md"});
        ModelOverSshd::SetUp();
        // The owner confirms the saved login when the save first uses it.
        fixture.ownerAuthorization = [this](QString) -> QCoro::Task<bool> {
            // Counted so that the save test can tell that the owner was asked exactly once.
            ++ownerAsked;
            co_return true;
        };
        box.isDefault = true;
        // Borrows a free port from the system and gives it back, so that nothing listens where
        // Alpha points and its connection fails. The port has to be read before close(), after
        // which the probe no longer reports it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        // A copy of the working server with its own id, so that the two have separate readiness
        // states, and with the default flag that was just set on the original taken off again.
        alpha = box;
        alpha.id = QUuid::createUuid();
        alpha.displayName = QStringLiteral("Alpha");
        alpha.port = probe.serverPort();
        alpha.isDefault = false;
        probe.close();
        model = &fixture.make();
        // Alpha comes first and is not the default, so a tab that simply picked the first server
        // would be caught.
        saveServers(model->savedServersService(), {alpha, box});
    }

    // The tab is made current before the window is shown, as when the settings open directly on
    // it. Tests call this themselves, which lets one of them look at the service before anything
    // has been opened.
    void open() {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        view = new SettingsView(settingsViewServices(*model), window.get());
        window->resize(SettingsView::baseSize);
        view->tabs().setCurrentWidget(&tab());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    AgentSetupTab& tab() const { return *view->findChild<AgentSetupTab*>(); }
    // Asks the service, not the widgets, so it tells what was loaded even while the view has yet
    // to catch up.
    Kind state(const Server& which) const {
        return model->agentInstructionFilesService()
            .agentInstructionReadinessState(which.id)
            .kind();
    }
    // Loaded and failed are the two end states; up to 20 seconds are allowed for a real SSH round
    // trip. The extra turn of the event loop afterwards lets the widgets take up the new state
    // before a test reads them.
    void waitSettled(const Server& which) const {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return state(which) == Kind::loaded || state(which) == Kind::failed; }, 20000));
        QTest::qWait(0);
    }
    // One accepted login per connection the model opened.
    int logins() const { return int(server->log().count(QStringLiteral("Accepted publickey"))); }
    QWidget* row(const char* provider) const {
        return tab().findChild<QWidget*>(QStringLiteral("readinessRow-") + provider);
    }
    // Gives the row's non-empty labels in child order, which lets a test compare title, detail and
    // status as one list.
    QStringList rowTexts(const char* provider) const {
        QStringList texts;
        for (QLabel* label : row(provider)->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }
    // Skips hidden buttons of the same name and returns null when none is visible. Callers that
    // click the result directly therefore rely on the button being on screen.
    QPushButton* button(const char* name) const {
        for (QPushButton* found : tab().findChildren<QPushButton*>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }
    // A hidden label and an absent one both read as an empty string, so comparing with "" means
    // that nothing is shown.
    QString visibleLabel(const char* name) const {
        for (QLabel* found : tab().findChildren<QLabel*>(name))
            if (found->isVisible())
                return found->text();
        return {};
    }
    // The message is the last label in the line. A hidden line counts as no message, whatever text
    // it still holds.
    QString validation() const {
        QWidget* line = tab().findChild<QWidget*>("draftValidation");
        return line->isVisible() ? line->findChildren<QLabel*>().last()->text() : QString();
    }
    QString notice() const {
        QWidget* line = tab().findChild<QWidget*>("draftReadyNotice");
        return line->isVisible() ? line->findChildren<QLabel*>().last()->text() : QString();
    }
    // The short wait lets pending layout and painting finish before the window is grabbed.
    void shot(const QString& name) const {
        QTest::qWait(20);
        keepScreenshot(window->grab().toImage(), QStringLiteral("agent-setup-") + name);
    }
    void scrollToEditor() const { tab().ensureWidgetVisible(&tab().editor()); }

    QString home;
    int ownerAsked = 0;
    AppModel* model = nullptr;
    // Kept by value, so that its id can still be used after the server has been deleted from the
    // model.
    Server alpha;
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
};

TEST_F(AgentSetupTabGuiTest, ShowsTheDefaultServersFilesAndLoadsItOnce) {
    // Settings opened on another tab connect to nothing.
    const int atStart = logins();
    {
        SettingsView elsewhere(settingsViewServices(*model));
        elsewhere.show();
        // Long enough for an unwanted connection to start and leave its login in the server's log.
        QTest::qWait(300);
    }
    EXPECT_EQ(logins(), atStart);
    EXPECT_EQ(state(box), Kind::idle);
    open();
    EXPECT_EQ(tab().selectedServerId(), box.id);
    EXPECT_EQ(tab().serverPicker().currentText(), "Box");
    waitSettled(box);
    ASSERT_EQ(state(box), Kind::loaded);
    // Formatted from the same instant with the machine's locale and time zone, so the expectation
    // holds wherever the test runs.
    const QString changed = QLocale().toString(claudeChangedAt.toLocalTime(), QLocale::ShortFormat);
    EXPECT_EQ(rowTexts("claude"),
              (QStringList{"Claude Code",
                           "~/.claude/CLAUDE.md - 1.2 kB, changed " + changed +
                               ". Global instructions Claude Code reads before work starts.",
                           "Ready"}));
    // SetUp removed this folder and did not create it again, hence "not found".
    EXPECT_EQ(rowTexts("qwen"),
              (QStringList{"Qwen",
                           "~/.qwen/QWEN.md - not found. Global instructions Qwen can use before "
                           "project-level guidance.",
                           "Not set up yet"}));
    for (const char* provider : {"codex", "gemini", "qwen"})
        EXPECT_EQ(row(provider)->findChild<QPushButton*>("draftSetupButton"), nullptr) << provider;
    // The setup button belongs to the Claude row alone; the loop above found none in the other
    // three.
    EXPECT_NE(row("claude")->findChild<QPushButton*>("draftSetupButton"), nullptr);
    shot("loaded");

    // Coming back to the tab shows the last result without a new connection.
    const int before = logins();
    view->tabs().setCurrentIndex(0);
    view->tabs().setCurrentWidget(&tab());
    QTest::qWait(300);
    EXPECT_EQ(logins(), before);
    EXPECT_EQ(state(box), Kind::loaded);

    // "Copy report": the report on the clipboard, and "Copied" until the draft editor opens.
    button("copyReportButton")->click();
    // Compares just the opening of the report, which names the server and states that no file
    // contents are included.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(
        "Agent setup readiness\nServer: Box\n\nMetadata only: instruction-file contents are not "
        "included."))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(visibleLabel("copyNotice"), "Copied");
    shot("copied");
    button("draftSetupButton")->click();
    QTest::qWait(0);
    EXPECT_TRUE(tab().isClaudeDraftOpen());
    EXPECT_TRUE(tab().editor().isVisible());
    EXPECT_EQ(visibleLabel("copyNotice"), "");
    // "Refresh" discards the open draft and reuses the server's connection.
    tab().editor().textArea().setPlainText("my rules");
    // Opening the editor cleared the earlier "Copied", so the report is copied again to give the
    // refresh a notice to remove.
    button("copyReportButton")->click();
    tab().refreshButton().click();
    // Checked straight after the click, without running the event loop: the draft is discarded at
    // once, not when the new result arrives.
    EXPECT_FALSE(tab().isClaudeDraftOpen());
    EXPECT_EQ(tab().claudeDraftText(), AgentInstructionDraft::starterText);
    EXPECT_EQ(tab().copyNotice(), std::nullopt);
    waitSettled(box);
    EXPECT_EQ(logins(), before);
    EXPECT_FALSE(tab().editor().isVisible());
}

TEST_F(AgentSetupTabGuiTest, TheDraftIsCheckedResetAndSavedAfterAConfirmation) {
    open();
    waitSettled(box);
    button("draftSetupButton")->click();
    QTest::qWait(0);
    AgentInstructionDraftEditorView& editor = tab().editor();
    // The draft is still the untouched starter text, which is refused with its own message.
    editor.confirmButton().click();
    EXPECT_EQ(validation(), "Replace the starter text with your own Claude Code instruction "
                            "before marking this draft ready.");
    // Editing clears the previous message. The new text is nothing but white space, so it trims to
    // an empty draft and is refused for a different reason, this time by the copy button.
    editor.textArea().setPlainText(" \n\t ");
    EXPECT_EQ(validation(), "");
    editor.copyButton().click();
    EXPECT_EQ(validation(), "Add at least one instruction before marking this draft ready.");
    scrollToEditor();
    shot("validation");

    // Reset asks only once the draft was edited.
    editor.textArea().setPlainText("\n" + AgentInstructionDraft::starterText + "  ");
    editor.resetButton().click();
    EXPECT_EQ(tab().claudeDraftText(), AgentInstructionDraft::starterText);
    editor.textArea().setPlainText("Use tabs.");
    BoxAnswer asked;
    answerNextBox("Cancel", &asked);
    editor.resetButton().click();
    EXPECT_EQ(asked.title, "Reset this Claude Code draft?");
    EXPECT_EQ(asked.message, "This replaces your local draft with the starter text. It will not "
                             "change any file on the server.");
    EXPECT_TRUE(
        asked.buttons.contains("Reset draft:" + QString::number(QMessageBox::DestructiveRole)));
    // Cancelling the box keeps the edited draft; the same click answered with "Reset draft"
    // replaces it.
    EXPECT_EQ(tab().claudeDraftText(), "Use tabs.");
    answerNextBox("Reset draft");
    editor.resetButton().click();
    EXPECT_EQ(tab().claudeDraftText(), AgentInstructionDraft::starterText);
    EXPECT_EQ(editor.textArea().toPlainText(), AgentInstructionDraft::starterText);

    // Mark ready and copy the trimmed draft; typing clears the notice.
    editor.textArea().setPlainText("  # Team rules\nUse tabs.\n\n");
    editor.confirmButton().click();
    EXPECT_EQ(notice(), "Draft ready. No remote file was changed.");
    editor.copyButton().click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "# Team rules\nUse tabs.");
    EXPECT_EQ(notice(), "Draft copied. No remote file was changed.");
    QTest::keyClick(&editor.textArea(), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End only moves the cursor; the space typed after it changes the text and so clears the
    // notice. It also becomes the last character of the draft, which the check of the editor after
    // the save expects.
    QTest::keyClick(&editor.textArea(), Qt::Key_Space);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(validation(), "");

    // Cancelling the save confirmation changes nothing.
    answerNextBox("Cancel", &asked);
    editor.saveButton().click();
    EXPECT_EQ(asked.title, "Save this draft to Claude Code?");
    EXPECT_EQ(asked.message, "Pelicarte will replace ~/.claude/CLAUDE.md on Box. It still will "
                             "not read the existing file contents.");
    EXPECT_TRUE(asked.buttons.contains("Cancel:" + QString::number(QMessageBox::RejectRole)));
    EXPECT_FALSE(tab().isClaudeDraftSaveInProgress());
    // Still the 1234 bytes from SetUp, so cancelling wrote nothing.
    EXPECT_EQ(QFileInfo(home + "/.claude/CLAUDE.md").size(), 1234);

    answerNextBox("Save draft to server");
    editor.saveButton().click();
    // The click returns once the box is answered and the save has begun. The checks of the busy
    // state have to come before the wait for its end.
    EXPECT_TRUE(tab().isClaudeDraftSaveInProgress());
    EXPECT_EQ(editor.saveButton().text(), "Saving draft");
    for (QWidget* control : std::initializer_list<QWidget*>{
             &editor.textArea(), &editor.saveButton(), &editor.confirmButton(),
             &editor.copyButton(), &editor.resetButton(), &tab().serverPicker(),
             &tab().refreshButton()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    shot("saving");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab().isClaudeDraftSaveInProgress(); }, 20000));
    EXPECT_EQ(ownerAsked, 1);
    QTest::qWait(0);
    EXPECT_EQ(notice(), "Draft saved to Claude Code. Readiness refreshed.");
    EXPECT_TRUE(editor.isVisible());
    // The editor keeps the draft exactly as typed, with its outer white space and the added space,
    // while the file receives the trimmed text.
    EXPECT_EQ(editor.textArea().toPlainText(), "  # Team rules\nUse tabs.\n\n ");
    EXPECT_TRUE(editor.saveButton().isEnabled());
    QFile saved(home + "/.claude/CLAUDE.md");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "# Team rules\nUse tabs.");
    // Mode 600 leaves the saved file readable and writable by its owner alone.
    EXPECT_EQ(QString::fromUtf8(runProgram("stat", {"-c", "%a", saved.fileName()})).trimmed(),
              "600");
    // Hidden files are listed too, so a leftover dot file would raise the count above two. Sorted
    // by name, "CLAUDE.md" comes before the longer name that starts with it, which puts the backup
    // at index 1.
    const QStringList files =
        QDir(home + "/.claude").entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(files[1].startsWith("CLAUDE.md.pelicarte-backup-"));
    scrollToEditor();
    shot("saved");
    const auto audit = auditAccessibility(*window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

TEST_F(AgentSetupTabGuiTest, ServersComingAndGoingMoveTheSelection) {
    open();
    waitSettled(box);
    // Opens a draft so that the test can see it closed when the selection moves to another server.
    button("draftSetupButton")->click();
    // The selected server is deleted elsewhere: the next one is chosen and loaded.
    model->savedServersService().deleteServer(box.id);
    QTest::qWait(0);
    QTest::qWait(0);
    EXPECT_EQ(tab().selectedServerId(), alpha.id);
    EXPECT_FALSE(tab().isClaudeDraftOpen());
    waitSettled(alpha);
    // Nothing listens on Alpha's port, so its load ends in failure, which the rows present as an
    // unknown state.
    EXPECT_EQ(state(alpha), Kind::failed);
    EXPECT_TRUE(tab().findChild<QLabel*>() != nullptr);
    // Only visible labels are gathered, because a hidden one could hold the sentence without the
    // user seeing it.
    QStringList texts;
    for (QLabel* label : tab().findChildren<QLabel*>())
        if (label->isVisible())
            texts.append(label->text());
    EXPECT_TRUE(texts.contains("Setup state unknown")) << texts.join('|').toStdString();
    shot("unknown");

    // With no servers only the sentence shows, and nothing connects.
    const int before = logins();
    model->savedServersService().deleteServer(alpha.id);
    QTest::qWait(0);
    EXPECT_EQ(tab().selectedServerId(), std::nullopt);
    EXPECT_TRUE(tab().findChild<QWidget*>("noSavedServers")->isVisible());
    EXPECT_FALSE(tab().findChild<QWidget*>("readinessCard")->isVisible());
    EXPECT_FALSE(tab().serverPicker().isVisible());
    QTest::qWait(200);
    EXPECT_EQ(logins(), before);
    shot("no-servers");
}

// Uses the editor without a model or a server. Both messages are filled in so that the layout is
// checked with every line present: at 560 px the buttons share a row, at 220 px they stand one
// below the other.
TEST(AgentInstructionDraftEditorViewGuiTest, ANarrowEditorStacksItsButtons) {
    AgentInstructionDraftEditorView editor;
    editor.present({.draftText = "Use tabs.",
                    .validationMessage = QStringLiteral("A warning."),
                    .readyNotice = QStringLiteral("A notice."),
                    .preview = {},
                    .isSaving = false});
    editor.resize(560, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_TRUE(editor.buttonsInARow());
    EXPECT_EQ(editor.saveButton().y(), editor.copyButton().y());
    editor.resize(220, 500);
    // Gives the resize and the new layout time to take effect before positions are compared.
    QTest::qWait(20);
    EXPECT_FALSE(editor.buttonsInARow());
    // A smaller y is higher up, so the stacked order from the top is save, confirm, copy.
    EXPECT_LT(editor.saveButton().y(), editor.confirmButton().y());
    EXPECT_LT(editor.confirmButton().y(), editor.copyButton().y());
    keepScreenshot(editor.grab().toImage(), QStringLiteral("agent-setup-narrow-editor"));
}

} // namespace agent_setup_tab_gui_test
