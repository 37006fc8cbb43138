/*
 * Drives the prompts tab of a shown settings window through its buttons, fields and item model,
 * and checks that the rows and the stored prompts agree. Each test builds its own PromptsRig,
 * which starts from an empty prompt list. Adding and editing go through the editor sheet: a press
 * opens it, the rig waits until it can be found, and after a save or cancel it waits until it is
 * gone. That last wait matters, because the next lookup takes the first sheet it finds.
 */
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/settings/PromptEditorSheet.h"
#include "PelicarteKit/screens/settings/PromptRow.h"
#include "PelicarteKit/screens/settings/PromptsTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

namespace prompts_tab_gui_test {

class PromptsRig {
public:
    PromptsRig() {
        model = &fixture.make();
        // Clears the list so that the counts start at 0 whatever prompts a new model comes with.
        model->curationAsking().replaceCannedPrompts({});
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        // The window owns the view as its Qt parent, so the rig keeps a plain pointer and does not
        // delete it.
        view = new SettingsView(settingsViewServices(*model), window.get());
        window->resize(SettingsView::baseSize);
        // Set before the window is shown: isVisible() is false for anything on a page that is not
        // current, and showsEmptySentence() relies on it.
        view->tabs().setCurrentWidget(&tab());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    PromptsTab& tab() const { return *view->findChild<PromptsTab*>(); }
    const QList<CannedPrompt>& prompts() const { return model->curation().cannedPrompts().get(); }
    QString count() const { return tab().findChild<QLabel*>("promptCount")->text(); }
    bool showsEmptySentence() const { return tab().findChild<QLabel*>("noPrompts")->isVisible(); }
    // Sends a real mouse click, so the button has to be enabled; openEdit() calls click() on its
    // button instead.
    PromptEditorSheet& openNew() const {
        QTest::mouseClick(tab().findChild<QPushButton*>("addPromptButton"), Qt::LeftButton);
        return sheet();
    }
    PromptEditorSheet& openEdit(int row) const {
        tab().rows().at(row)->findChild<QPushButton*>("editPromptButton")->click();
        return sheet();
    }
    // Opening may take a few turns of the event loop, so this polls for up to two seconds. It
    // returns the first sheet found, so two must not be open together.
    PromptEditorSheet& sheet() const {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->findChild<PromptEditorSheet*>() != nullptr; }, 2000));
        return *window->findChild<PromptEditorSheet*>();
    }
    // A hidden sheet is still a child of the window, so this waits for its deletion. References
    // from sheet(), openNew() or openEdit() are dead afterwards.
    void waitClosed() const {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->findChild<PromptEditorSheet*>() == nullptr; }, 2000));
    }
    // The label must not be blank: click() does nothing on a disabled button, and the sheet would
    // then stay open until the wait fails.
    void add(const QString& label, const QString& body) const {
        PromptEditorSheet& editor = openNew();
        editor.labelField().setText(label);
        editor.bodyField().setPlainText(body);
        editor.saveButton().click();
        waitClosed();
    }
    void shot(const QString& name, QWidget* what = nullptr) const {
        QTest::qWait(20);
        pelicarte::testing::keepScreenshot((what ? what : window.get())->grab().toImage(),
                                           QStringLiteral("prompts-") + name);
    }

    // Declared before the window, so the window and the view in it are destroyed while the fixture
    // still exists.
    AppModelFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
};

// Call it before the press that opens the box. The tests check the outcome straight after that
// press, so the answer has to come from a timer that fires while the box is waiting.
void answerNextBox(const QString& buttonText) {
    QTimer::singleShot(20, [buttonText] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No message box is up yet, so try again in another 20 ms.
        if (!box)
            return answerNextBox(buttonText);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText)
                button->click();
    });
}

TEST(PromptsTabGuiTest, AddsWithATrimmedLabelAndTheBodyAsTyped) {
    PromptsRig rig;
    EXPECT_TRUE(rig.showsEmptySentence());
    EXPECT_EQ(rig.count(), "0");
    rig.shot(QStringLiteral("empty"));

    PromptEditorSheet& editor = rig.openNew();
    EXPECT_EQ(editor.windowTitle(), "New prompt");
    EXPECT_EQ(editor.saveButton().text(), "Add");
    EXPECT_GE(editor.width(), 420);
    EXPECT_GE(editor.height(), 280);
    for (const char* blank : {"", "  ", "\t "}) {
        editor.labelField().setText(QString::fromUtf8(blank));
        EXPECT_FALSE(editor.saveButton().isEnabled()) << blank;
    }
    editor.labelField().setText(QStringLiteral("x"));
    EXPECT_TRUE(editor.saveButton().isEnabled());
    rig.shot(QStringLiteral("new-sheet"), &editor);
    // A valid label has been typed by now, so the empty list shows that cancelling discards it.
    editor.findChild<QPushButton*>("cancelPromptButton")->click();
    rig.waitClosed();
    EXPECT_TRUE(rig.prompts().isEmpty());

    // The label loses its outer spaces, while the body keeps its two leading spaces and every line
    // break.
    rig.add(QStringLiteral("  Ship it  "), QStringLiteral("\n  please ship\n\n"));
    rig.add(QStringLiteral("Nothing"), QString());
    rig.add(QStringLiteral("Spaces"), QStringLiteral("   "));
    ASSERT_EQ(rig.prompts().size(), 3);
    EXPECT_EQ(rig.prompts()[0].label, "Ship it");
    EXPECT_EQ(rig.prompts()[0].body, "\n  please ship\n\n");
    // Only a body with no characters gets the placeholder words; three spaces are shown as they
    // are.
    EXPECT_EQ(rig.tab().rows().at(1)->shownBody(), "(empty body)");
    EXPECT_EQ(rig.tab().rows().at(2)->shownBody(), "   ");
    EXPECT_EQ(rig.count(), "3");
    EXPECT_FALSE(rig.showsEmptySentence());

    // A label of line breaks only passes the button's test, and the model refuses it.
    PromptEditorSheet& breaks = rig.openNew();
    breaks.labelField().setText(QStringLiteral("\n\n"));
    EXPECT_TRUE(breaks.saveButton().isEnabled());
    breaks.saveButton().click();
    // The sheet closes on a refused label too, so the unchanged count of 3 is what shows the
    // refusal.
    rig.waitClosed();
    EXPECT_EQ(rig.prompts().size(), 3);
    rig.shot(QStringLiteral("three"));
}

TEST(PromptsTabGuiTest, EditSavesInPlaceAndAPromptDeletedMeanwhileChangesNothing) {
    PromptsRig rig;
    rig.add(QStringLiteral("One"), QStringLiteral("first"));
    rig.add(QStringLiteral("Two"), QStringLiteral("second"));

    PromptEditorSheet& editor = rig.openEdit(0);
    EXPECT_EQ(editor.windowTitle(), "Edit prompt");
    EXPECT_EQ(editor.saveButton().text(), "Save");
    EXPECT_EQ(editor.labelField().text(), "One");
    EXPECT_EQ(editor.bodyField().toPlainText(), "first");
    editor.labelField().setText(QStringLiteral("Uno"));
    editor.saveButton().click();
    rig.waitClosed();
    EXPECT_EQ(rig.prompts()[0].label, "Uno");
    EXPECT_EQ(rig.tab().rows().at(0)->shownLabel(), "Uno");

    // The sheet is opened first and its prompt deleted underneath it. Saving must neither bring
    // "Two" back nor rename the prompt that is left.
    PromptEditorSheet& stale = rig.openEdit(1);
    rig.model->curationAsking().deleteCannedPrompt(rig.prompts()[1].id);
    stale.labelField().setText(QStringLiteral("Changed"));
    stale.saveButton().click();
    rig.waitClosed();
    ASSERT_EQ(rig.prompts().size(), 1);
    EXPECT_EQ(rig.prompts()[0].label, "Uno");

    // Cancel is tried first, on the same row that Delete then removes, so the two answers are told
    // apart by the count: 1, then 0.
    answerNextBox(QStringLiteral("Cancel"));
    rig.tab().rows().at(0)->findChild<QPushButton*>("deletePromptButton")->click();
    EXPECT_EQ(rig.prompts().size(), 1);
    answerNextBox(QStringLiteral("Delete"));
    rig.tab().rows().at(0)->findChild<QPushButton*>("deletePromptButton")->click();
    EXPECT_TRUE(rig.prompts().isEmpty());
    EXPECT_TRUE(rig.showsEmptySentence());
}

TEST(PromptsTabGuiTest, DroppingTheFirstRowBelowTheLastMovesItToTheEnd) {
    PromptsRig rig;
    for (const char* label : {"A", "B", "C"})
        rig.add(QString::fromLatin1(label), QStringLiteral("body"));
    QAbstractItemModel& items = *rig.tab().list().model();
    // mimeData() hands over a new object that the caller must delete.
    std::unique_ptr<QMimeData> dragged(items.mimeData({items.index(0, 0)}));
    // Row 3 of a three-row list means the gap after the last row, so taking A from row 0 turns A,
    // B, C into B, C, A.
    items.dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, QModelIndex());
    QStringList order;
    for (const CannedPrompt& prompt : rig.prompts())
        order.append(prompt.label);
    EXPECT_EQ(order, QStringList({"B", "C", "A"}));
    // The stored order alone is not enough: the row widgets have to be in the new order as well.
    QStringList shown;
    for (PromptRow* row : rig.tab().rows())
        shown.append(row->shownLabel());
    EXPECT_EQ(shown, order);
}

TEST(PromptsTabGuiTest, LongTextsAreCutAndTheKeyboardReachesEveryButton) {
    PromptsRig rig;
    rig.add(QString(300, u'L'), QString(600, u'b'));
    rig.add(QStringLiteral("Short"), QStringLiteral("body"));
    // Lets queued layout work run before the shortened texts are read.
    QApplication::processEvents();
    PromptRow& longRow = *rig.tab().rows().at(0);
    const QString shownLabel = longRow.findChild<QLabel*>("promptLabel")->text();
    EXPECT_LT(shownLabel.size(), 300);
    // U+2026 is the ellipsis character, so a cut text ends in one character and not in three dots.
    EXPECT_TRUE(shownLabel.endsWith(QChar(0x2026)));
    EXPECT_TRUE(longRow.findChild<QLabel*>("promptBody")->text().endsWith(QChar(0x2026)));

    const auto audit = pelicarte::testing::auditAccessibility(*rig.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    for (PromptRow* row : rig.tab().rows())
        for (const char* name : {"editPromptButton", "deletePromptButton"})
            EXPECT_TRUE(audit.tabOrder.contains(row->findChild<QPushButton*>(name))) << name;
    EXPECT_EQ(longRow.findChild<QPushButton*>("editPromptButton")->accessibleName(), "Edit prompt");
    rig.shot(QStringLiteral("long"));
}

} // namespace prompts_tab_gui_test
