/*
 * Drives the tags tab in a shown settings window with clicks and key presses, then compares what
 * the widgets show with the model's tag list and with the number of store writes. Each test builds
 * its own rig, which places a counting store in the fixture before the model is made, then shows
 * and activates the window because the rename checks need real keyboard focus. Edits go from
 * widget to model to store. Delete prompts are modal, so their answer has to be scheduled before
 * the click that opens them.
 */
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/sessions/TagColorPicker.h"
#include "PelicarteKit/screens/sessions/TagPill.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/screens/settings/TagRow.h"
#include "PelicarteKit/screens/settings/TagsTab.h"

#include "PelicarteCore/persistence/TagStore.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

namespace tags_tab_gui_test {

// Counts whole-list writes, so a write of an unchanged list shows.
class CountingTagStore : public TagStoring {
public:
    // Hands back whatever the last save left, so a fresh store loads an empty list.
    QList<Tag> loadAll() override { return saved; }
    void saveAll(const QList<Tag>& entries) override {
        saved = entries;
        // Counted without comparing the lists, so saving an identical list still adds one.
        ++writes;
    }
    QList<Tag> saved;
    int writes = 0;
};

// Owns the model, the window and the lookups that the tests share. Widgets are found again on each
// call by type or object name, so these names have to match the ones set in the tab.
class TagsRig {
public:
    TagsRig() {
        // Has to come before make(), so that the model built there saves into the counting store.
        fixture.dependencies.tagStore = store;
        model = &fixture.make();
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        view = new SettingsView(settingsViewServices(*model), window.get());
        window->resize(SettingsView::baseSize);
        // The tab is made current before anything is shown, because widgets on a page that is not
        // current report themselves as not visible.
        view->tabs().setCurrentWidget(&tab());
        window->show();
        // Exposure and activation are both waited for: a widget has keyboard focus only while its
        // window is the active one, and startRename() checks hasFocus().
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    TagsTab& tab() const { return *view->findChild<TagsTab*>(); }
    QLineEdit& newName() const { return *tab().findChild<QLineEdit*>("newTagName"); }
    QPushButton& addButton() const { return *tab().findChild<QPushButton*>("addTagButton"); }
    // Goes through the add row first, because every tag row holds a TagColorPicker too and a
    // search from the tab could return one of those.
    TagColorPicker& addPicker() const {
        return *tab().findChild<QWidget*>("addTagRow")->findChild<TagColorPicker*>();
    }
    QString count() const { return tab().findChild<QLabel*>("tagCount")->text(); }
    // isVisible() also needs the parents to be visible, so this is true only while the window is
    // shown with this tab current.
    bool showsEmptySentence() const { return tab().findChild<QLabel*>("noTags")->isVisible(); }
    const QList<Tag>& tags() const { return model->curation().tags().get(); }
    TagRow& row(int index) const { return *tab().rows().at(index); }
    QString pillName(int index) const { return row(index).findChild<TagPill*>()->tag().name; }
    QLineEdit& nameField(int index) const {
        return *row(index).findChild<QLineEdit*>("tagNameField");
    }
    // Clicks the pill and waits up to two seconds for the name field to take focus. Without focus
    // in the field, a later move of focus elsewhere could not end the edit.
    void startRename(int index) const {
        QTest::mouseClick(row(index).findChild<QPushButton*>("tagPillButton"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return nameField(index).hasFocus(); }, 2000));
    }
    void shot(const QString& name) const {
        // Lets the event loop run for a moment so that pending layout and painting reach the
        // grabbed image.
        QTest::qWait(20);
        pelicarte::testing::keepScreenshot(window->grab().toImage(),
                                           QStringLiteral("tags-") + name);
    }

    // Shared with the fixture's dependencies, which lets a test read the write count while the
    // model uses the store.
    std::shared_ptr<CountingTagStore> store = std::make_shared<CountingTagStore>();
    AppModelFixture fixture;
    AppModel* model = nullptr;
    // Declared after the fixture, so it is destroyed first and the widgets go before the model
    // they were built on.
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
};

// Presses the named button of the next message box once it is up.
void answerNextBox(const QString& buttonText, QString* title = nullptr) {
    // Call this before the click that opens the box. The click does not return until the box
    // closes, so only a timer running in the box's own event loop can answer it.
    QTimer::singleShot(20, [buttonText, title] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up yet, another 20 ms timer is armed, and this repeats until one
        // appears.
        if (!box)
            return answerNextBox(buttonText, title);
        // Read before the button is pressed, since the press closes the box. The string passed in
        // must still exist when the timer fires.
        if (title)
            *title = box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText)
                button->click();
    });
}

// Takes the add row through refused input, then a click, then Return. A refusal has to leave both
// the text and the chosen colour alone, while a successful add resets both.
TEST(TagsTabGuiTest, AddsTrimmedTagsAndRefusesBlanksKeepingTheDraft) {
    TagsRig rig;
    EXPECT_TRUE(rig.showsEmptySentence());
    EXPECT_EQ(rig.count(), "0");
    rig.shot(QStringLiteral("empty"));

    rig.addPicker().swatches().at(0)->click(); // red
    for (const char* blank : {"", "   ", " \t "}) {
        rig.newName().setText(QString::fromUtf8(blank));
        EXPECT_FALSE(rig.addButton().isEnabled()) << blank;
        // Return is a second way to add that does not pass through the disabled button, so it has
        // to refuse blanks by itself.
        QTest::keyClick(&rig.newName(), Qt::Key_Return);
        EXPECT_TRUE(rig.tags().isEmpty()) << blank;
        EXPECT_EQ(rig.newName().text(), QString::fromUtf8(blank));
        EXPECT_EQ(rig.addPicker().selected(), TagColor::red);
    }

    // Two spaces on each side are trimmed before saving, but the space between the words stays:
    // the stored name is "urgent fix".
    rig.newName().setText(QStringLiteral("  urgent fix  "));
    ASSERT_TRUE(rig.addButton().isEnabled());
    QTest::mouseClick(&rig.addButton(), Qt::LeftButton);
    ASSERT_EQ(rig.tags().size(), 1);
    EXPECT_EQ(rig.tags()[0].name, "urgent fix");
    EXPECT_EQ(rig.tags()[0].color, TagColor::red);
    EXPECT_TRUE(rig.newName().text().isEmpty());
    // The picker goes back to blue after an add instead of keeping the red that was just used.
    EXPECT_EQ(rig.addPicker().selected(), TagColor::blue);

    // Duplicates are allowed, and Return adds too; the newest is the last row.
    rig.newName().setText(QStringLiteral("urgent fix"));
    QTest::keyClick(&rig.newName(), Qt::Key_Return);
    rig.newName().setText(QStringLiteral("review"));
    QTest::keyClick(&rig.newName(), Qt::Key_Return);
    // Asserted, not just expected, because the lines below index rows 0 to 2.
    ASSERT_EQ(rig.tab().rows().size(), 3);
    EXPECT_EQ(rig.pillName(0), "urgent fix");
    EXPECT_EQ(rig.pillName(1), "urgent fix");
    EXPECT_EQ(rig.pillName(2), "review");
    EXPECT_EQ(rig.count(), "3");
    EXPECT_FALSE(rig.showsEmptySentence());
    rig.shot(QStringLiteral("three"));
}

// Checks that a rename writes exactly once when the name really changes and not at all otherwise,
// whichever way the edit ends.
TEST(TagsTabGuiTest, RenameCommitsOnlyARealChangeOnceByReturnOrFocusLoss) {
    TagsRig rig;
    rig.model->curationAsking().createTag(QStringLiteral("Deploy"), TagColor::green);
    const QUuid id = rig.tags()[0].id;
    struct Case {
        const char* typed;
        bool byReturn;
        const char* expected;
    };
    // The cases share one tag and build on each other. The first four leave it as "Deploy", the
    // fifth changes only the case of a letter, and the last starts from "deploy" and is trimmed to
    // "Ship it". Reordering them would break the expected names.
    for (const Case& c : {Case{"", true, "Deploy"}, Case{"   ", false, "Deploy"},
                          Case{"Deploy", true, "Deploy"}, Case{"Deploy", false, "Deploy"},
                          Case{"deploy", true, "deploy"}, Case{"  Ship it ", false, "Ship it"}}) {
        rig.startRename(0);
        // Taken after the editor opens, so the difference covers only the commit.
        const int writesBefore = rig.store->writes;
        rig.nameField(0).setText(QString::fromUtf8(c.typed));
        if (c.byReturn)
            QTest::keyClick(&rig.nameField(0), Qt::Key_Return);
        else
            rig.newName().setFocus(); // a click elsewhere
        QApplication::processEvents();
        EXPECT_FALSE(rig.row(0).isEditingName()) << c.typed;
        EXPECT_EQ(rig.tags()[0].name, QString::fromUtf8(c.expected)) << c.typed;
        EXPECT_EQ(rig.pillName(0), QString::fromUtf8(c.expected)) << c.typed;
        // True when the trimmed input became the name and was not already the name. "   " trims to
        // an empty string, which differs from "Deploy", so no write is expected; "  Ship it "
        // trims to the expected name, so one is.
        const bool changes =
            QString::fromUtf8(c.expected) == QString::fromUtf8(c.typed).trimmed() &&
            QString::fromUtf8(c.typed) != QStringLiteral("Deploy");
        EXPECT_EQ(rig.store->writes - writesBefore, changes ? 1 : 0) << c.typed;
        // The row is kept by id across the change.
        EXPECT_EQ(rig.row(0).tag().id, id);
    }

    // Sets an empty name through the model, since the tab itself keeps the old name when given a
    // blank. The pill then shows "tag" as a fallback, while the rename field opens with the real,
    // empty name.
    rig.model->curationAsking().replaceTags({Tag{id, QString(), TagColor::green, QDateTime()}});
    EXPECT_EQ(rig.pillName(0), "tag");
    rig.startRename(0);
    EXPECT_TRUE(rig.nameField(0).text().isEmpty());
    rig.shot(QStringLiteral("renaming"));
}

// Covers the two other edits of a row: recolouring, which saves at once, and deleting, which waits
// for an answer.
TEST(TagsTabGuiTest, SwatchesRecolourEvenWhenMarkedAndDeleteAsksFirst) {
    TagsRig rig;
    rig.model->curationAsking().createTag(QStringLiteral("Only"), TagColor::purple);
    TagColorPicker& picker = *rig.row(0).findChild<TagColorPicker*>();
    int writes = rig.store->writes;
    // The colour does not change here, yet one write is expected: a click on the marked swatch is
    // saved like any other, unlike a rename to the same name.
    picker.swatches().at(5)->click(); // purple, already marked
    EXPECT_EQ(rig.store->writes, writes + 1);
    picker.swatches().at(1)->click();
    EXPECT_EQ(rig.tags()[0].color, TagColor::orange);
    // The picker is looked up again, so the check reads the row as it stands after the change.
    EXPECT_EQ(rig.row(0).findChild<TagColorPicker*>()->selected(), TagColor::orange);

    QPushButton& trash = *rig.row(0).findChild<QPushButton*>("deleteTagButton");
    QString title;
    writes = rig.store->writes;
    answerNextBox(QStringLiteral("Cancel"), &title);
    trash.click();
    EXPECT_EQ(title, "Delete \"Only\"?");
    EXPECT_EQ(rig.tags().size(), 1);
    // Cancelling must not even save the unchanged list.
    EXPECT_EQ(rig.store->writes, writes);

    answerNextBox(QStringLiteral("Delete"));
    trash.click();
    EXPECT_TRUE(rig.tags().isEmpty());
    // The tag leaves the model at once, but its row may go later, so the row list is polled before
    // the empty state is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.tab().rows().isEmpty(); }, 2000));
    EXPECT_TRUE(rig.showsEmptySentence());
    EXPECT_EQ(rig.count(), "0");
}

TEST(TagsTabGuiTest, KeyboardReachesRowsSwatchesAndButtonsAndTheAuditPasses) {
    TagsRig rig;
    rig.model->curationAsking().createTag(QStringLiteral("Alpha"), TagColor::red);
    rig.model->curationAsking().createTag(QStringLiteral("Beta"), TagColor::gray);
    // A draft that is not blank enables the add button; a disabled button cannot take focus and
    // would be absent from the tab order.
    rig.newName().setText(QStringLiteral("Gamma"));
    QApplication::processEvents();
    const auto audit = pelicarte::testing::auditAccessibility(*rig.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(&rig.newName()));
    EXPECT_TRUE(audit.tabOrder.contains(&rig.addButton()));
    for (TagRow* row : rig.tab().rows()) {
        EXPECT_TRUE(audit.tabOrder.contains(row->findChild<QPushButton*>("tagPillButton")));
        EXPECT_TRUE(audit.tabOrder.contains(row->findChild<QPushButton*>("deleteTagButton")));
        // The position of a swatch is its colour, and the tests above rely on it: index 0 is red,
        // 1 is orange and 5 is purple. The names gathered here pin that order.
        const QList<QAbstractButton*> swatches = row->findChild<TagColorPicker*>()->swatches();
        QStringList names;
        for (QAbstractButton* swatch : swatches) {
            EXPECT_TRUE(audit.tabOrder.contains(swatch));
            names.append(swatch->accessibleName());
        }
        EXPECT_EQ(names,
                  QStringList({"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
    }
    EXPECT_EQ(rig.row(0).findChild<QPushButton*>("deleteTagButton")->accessibleName(),
              "Delete tag");
    rig.shot(QStringLiteral("two"));
}

} // namespace tags_tab_gui_test
