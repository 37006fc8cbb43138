/*
 * Drives the prompt library sheet with real mouse and key events and checks the outcome in the
 * sheet's widgets, in the model's published prompt list and in the saves its store records. The
 * fixture seeds three prompts in a fixed order (the built-in one, a user prompt without
 * auto-submit, a user prompt with it), and rows 0, 1 and 2 in the tests stand for them. Text typed
 * into the detail fields reaches the model when the selection moves, when Save or Add is clicked
 * or when the sheet closes, so the tests type first and then trigger one of these.
 */
#include "SteeringTestSupport.h"

#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/steering/views/ManageSteeringPromptsSheet.h"
#include "PelicarteKit/steering/Steering.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/persistence/SteeringPromptStore.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QUuid libraryServer =
    QUuid::fromString(QStringLiteral("8a4b5c6d-7e8f-4091-b2a3-b4c5d6e7f809"));

// The sheet over a window, on a model whose prompt store records every save.
class ManageSteeringPromptsSheetGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_windowManager = new testing::SuiteWindowManager; }
    static void TearDownTestSuite() { delete s_windowManager; }

    // The recording store has to be in the dependencies before make() builds the model from them.
    ManageSteeringPromptsSheetGuiTest() {
        fixture.dependencies.steeringPromptStore = store;
        fixture.make();
        fixture.steeringAsking().updateSteeringPrompts(
            {SteeringPrompt::seedBuiltIn(), mine, hands});
        // Seeding goes through the same update call that edits use, so its save is dropped here.
        // In the tests an empty list then means that nothing was written since the set-up.
        store->saves.clear();
        window.resize(800, 560);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        sheet =
            new ManageSteeringPromptsSheet(fixture.steering(), fixture.steeringAsking(), &window);
        // Closing the sheet deletes it, which is why it is held in a QPointer that turns null
        // instead of dangling.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    }

    const QList<SteeringPrompt>& prompts() const {
        return fixture.steering().steeringPrompts().get();
    }
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list widget itself.
    void clickRow(int row) {
        QListWidget& list = sheet->list();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
    }
    // Keys land at the editor's current cursor position; a caller that needs its text at the end
    // moves the cursor there first.
    void typeBody(const QString& text) {
        sheet->bodyEditor().setFocus();
        QTest::keyClicks(&sheet->bodyEditor(), text);
    }
    void shot(const QString& name) {
        QCoreApplication::processEvents();
        testing::keepScreenshot(sheet->grab().toImage(), name);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    const SteeringPrompt mine = testing::userPrompt(QStringLiteral("Mine"), false);
    const SteeringPrompt hands = testing::userPrompt(QStringLiteral("Hands off"), true);
    std::shared_ptr<testing::RecordingListStore<SteeringPrompt>> store =
        std::make_shared<testing::RecordingListStore<SteeringPrompt>>();
    // Members are destroyed in reverse order: the window goes before the model and takes a still
    // open sheet, its child, with it.
    testing::AppModelFixture fixture;
    QWidget window;
    QPointer<ManageSteeringPromptsSheet> sheet;
};

TEST_F(ManageSteeringPromptsSheetGuiTest, OpensEmptyAndRowsShowTheirMarks) {
    EXPECT_EQ(sheet->windowTitle(), "Steering Prompts");
    EXPECT_GE(sheet->width(), 720);
    EXPECT_GE(sheet->height(), 480);
    EXPECT_EQ(sheet->mode(), ManageSteeringPromptsSheet::Mode::empty);
    EXPECT_EQ(sheet->list().currentRow(), -1);
    EXPECT_TRUE(sheet->placeholder().isVisible());
    EXPECT_EQ(sheet->placeholder().text(), "Pick a prompt on the left, or add a new one.");
    ASSERT_EQ(sheet->list().count(), 3);
    QWidget* const builtIn = sheet->list().itemWidget(sheet->list().item(0));
    EXPECT_NE(builtIn->findChild<QLabel*>("builtInMark"), nullptr);
    QWidget* const plain = sheet->list().itemWidget(sheet->list().item(1));
    // The marks are found by object name, and a row without a mark has no such child at all rather
    // than a hidden one.
    EXPECT_EQ(plain->findChild<QLabel*>("autoSubmitMark"), nullptr);
    EXPECT_EQ(plain->findChild<QLabel*>("builtInMark"), nullptr);
    QWidget* const auto_ = sheet->list().itemWidget(sheet->list().item(2));
    EXPECT_NE(auto_->findChild<QLabel*>("autoSubmitMark"), nullptr);
    EXPECT_EQ(auto_->findChild<QLabel*>("builtInMark"), nullptr);
    shot("steering-prompts-empty");
}

TEST_F(ManageSteeringPromptsSheetGuiTest, AddingWithoutABodyAddsNothing) {
    sheet->addButton().click();
    EXPECT_EQ(sheet->mode(), ManageSteeringPromptsSheet::Mode::adding);
    EXPECT_EQ(sheet->labelField().text(), "New prompt");
    shot("steering-prompts-adding");
    // Moving to a row while the draft has no body drops the draft, although its label is already
    // filled in: the count stays at 3.
    clickRow(1);
    EXPECT_EQ(prompts().size(), 3);
    EXPECT_EQ(sheet->mode(), ManageSteeringPromptsSheet::Mode::editing);
    EXPECT_EQ(sheet->labelField().text(), "Mine");

    sheet->addButton().click();
    sheet->bodyEditor().setFocus();
    // Return in the body is text and must not trigger a button of the dialog. Two of them leave
    // "\n\n", which is enough to enable Save but still counts as blank, so saving adds nothing and
    // the draft stays open.
    QTest::keyClick(&sheet->bodyEditor(), Qt::Key_Return);
    QTest::keyClick(&sheet->bodyEditor(), Qt::Key_Return);
    EXPECT_EQ(sheet->bodyEditor().toPlainText(), "\n\n");
    EXPECT_TRUE(sheet->saveButton().isEnabled());
    sheet->saveButton().click();
    EXPECT_EQ(prompts().size(), 3);
    EXPECT_EQ(sheet->mode(), ManageSteeringPromptsSheet::Mode::adding);
}

TEST_F(ManageSteeringPromptsSheetGuiTest, AClearedLabelAddsUntitledAndAFreshDraftBegins) {
    sheet->addButton().click();
    sheet->labelField().clear();
    typeBody("Say yes to tests.");
    // The cleared label disables Save even though there is a body. Add takes the other way: it
    // commits the pending draft under a substitute label and then starts a new one.
    EXPECT_FALSE(sheet->saveButton().isEnabled());
    sheet->addButton().click();
    ASSERT_EQ(prompts().size(), 4);
    EXPECT_EQ(prompts().last().label, "Untitled prompt");
    EXPECT_EQ(prompts().last().body, "Say yes to tests.");
    EXPECT_FALSE(prompts().last().isBuiltIn);
    EXPECT_EQ(sheet->mode(), ManageSteeringPromptsSheet::Mode::adding);
    EXPECT_EQ(sheet->labelField().text(), "New prompt");
    EXPECT_TRUE(sheet->bodyEditor().toPlainText().isEmpty());
}

TEST_F(ManageSteeringPromptsSheetGuiTest, EditsAreKeptOnSwitchingAndAnUnchangedSaveWritesNothing) {
    clickRow(1);
    sheet->saveButton().click();
    EXPECT_TRUE(store->saves.isEmpty());
    // With the cursor at the end, the stored "Keep the agent going." plus " Always." gives the
    // sentence checked below.
    sheet->bodyEditor().moveCursor(QTextCursor::End);
    typeBody(" Always.");
    sheet->allowsAutoToggle().setChecked(true);
    shot("steering-prompts-editing");
    clickRow(0);
    // The body and the toggle are committed together on leaving the row, hence one save and not
    // two. The unchanged id shows that the prompt was replaced in place.
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(prompts()[1].body, "Keep the agent going. Always.");
    EXPECT_TRUE(prompts()[1].allowsAutoSubmit);
    EXPECT_EQ(prompts()[1].id, mine.id);
    EXPECT_EQ(sheet->selection(), SteeringPrompt::seedBuiltIn().id);
}

// Leaving a prompt whose body was emptied keeps its instructions.
TEST_F(ManageSteeringPromptsSheetGuiTest, AnEditWithABlankBodyIsNotStored) {
    clickRow(2);
    sheet->bodyEditor().clear();
    // A blank body refuses the whole edit, so the new label is not stored either.
    sheet->labelField().setText(QStringLiteral("Renamed"));
    clickRow(1);
    EXPECT_EQ(prompts()[2], hands);
    EXPECT_TRUE(store->saves.isEmpty());
    sheet->select(hands.id);
    // Spaces and line breaks alone count as blank too, this time on the closing path.
    sheet->bodyEditor().setPlainText(QStringLiteral("  \n "));
    sheet->reject();
    EXPECT_EQ(prompts()[2], hands);
}

TEST_F(ManageSteeringPromptsSheetGuiTest, DeleteIsForUserPromptsAndHealsTheSessionsUsingThem) {
    fixture.steeringAsking().updateSteeringConfig(
        {libraryServer, std::nullopt, "work", SteeringMode::autoSteer, hands.id, "extras", "note"});
    clickRow(0);
    EXPECT_FALSE(sheet->deleteButton().isEnabled());
    // The button is disabled for the built-in prompt, so the method is called directly to show
    // that it refuses by itself as well.
    sheet->deleteSelected();
    EXPECT_EQ(prompts().size(), 3);
    clickRow(2);
    EXPECT_TRUE(sheet->deleteButton().isEnabled());
    sheet->deleteButton().click();
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_EQ(sheet->selection(), SteeringPrompt::seedBuiltIn().id);
    EXPECT_EQ(sheet->labelField().text(), SteeringPrompt::seedBuiltIn().label);
    // The session pointed at the deleted prompt. Its mode is switched off and the prompt id
    // cleared, while the context the user wrote is kept.
    const PerSessionSteeringConfig healed =
        fixture.steeringService().steeringConfig(libraryServer, "work", std::nullopt);
    EXPECT_EQ(healed.mode, SteeringMode::off);
    EXPECT_EQ(healed.promptId, std::nullopt);
    EXPECT_EQ(healed.context, "note");
}

TEST_F(ManageSteeringPromptsSheetGuiTest, EveryWayOfClosingCommitsFirst) {
    clickRow(1);
    typeBody("!");
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Deletion on close happens later in the event loop, so it is awaited. The prompts are read
    // from the model and can still be checked once the sheet is gone.
    EXPECT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
    EXPECT_TRUE(prompts()[1].body.contains("!"));
}

TEST_F(ManageSteeringPromptsSheetGuiTest, ArrowsMoveLikeClicksAndTabReachesEveryField) {
    clickRow(0);
    sheet->list().setFocus();
    QTest::keyClick(&sheet->list(), Qt::Key_Down);
    EXPECT_EQ(sheet->selection(), mine.id);
    sheet->bodyEditor().moveCursor(QTextCursor::End);
    typeBody("?");
    // Typing moved the focus into the body editor; the list needs it back, or Down would only move
    // the text cursor.
    sheet->list().setFocus();
    QTest::keyClick(&sheet->list(), Qt::Key_Down);
    EXPECT_EQ(sheet->selection(), hands.id);
    EXPECT_TRUE(prompts()[1].body.endsWith("?"));

    const auto audit = testing::auditAccessibility(*sheet);
    EXPECT_TRUE(audit.passed()) << audit.report();
    for (QWidget* control : std::initializer_list<QWidget*>{
             &sheet->list(), &sheet->addButton(), &sheet->deleteButton(), &sheet->labelField(),
             &sheet->allowsAutoToggle(), &sheet->bodyEditor(), &sheet->saveButton(),
             &sheet->doneButton()})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->objectName().toStdString();
}

} // namespace
} // namespace pelicarte
