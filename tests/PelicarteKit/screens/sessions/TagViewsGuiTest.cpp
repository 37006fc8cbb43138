/*
 * Exercises the tag widgets from the smallest up: pills, the picker menu, the sheet for a new tag
 * and the sheet that manages tags. Those tests pass in closures or connect signals that record
 * each call, so they show what a widget asks for without a model behind it. The last test joins
 * the sheets to a real AppModel and follows a tag from creation to deletion. The sheets are shown
 * before keys and clicks are sent to them.
 */
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/sessions/InlineTagPills.h"
#include "PelicarteKit/screens/sessions/ManageTagsRow.h"
#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"
#include "PelicarteKit/screens/sessions/NewTagSheet.h"
#include "PelicarteKit/screens/sessions/TagColorPicker.h"
#include "PelicarteKit/screens/sessions/TagPickerMenu.h"
#include "PelicarteKit/screens/sessions/TagPill.h"
#include "PelicarteKit/screens/sessions/TagSheets.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Each call draws a new id, so two tags with the same name and colour still differ.
Tag makeTag(const QString& name, TagColor color = TagColor::blue) {
    return Tag{QUuid::createUuid(), name, color, QDateTime::fromSecsSinceEpoch(1'700'000'000)};
}

// The colours repeat after seven, so the eighth tag has the colour of the first.
QList<Tag> someTags(int count) {
    QList<Tag> tags;
    for (int n = 0; n < count; ++n)
        tags << makeTag("t" + QString::number(n), allTagColors()[n % 7]);
    return tags;
}

// findChildren lists direct children in the order they were added, which the caller compares with
// the order of the tags.
QList<QUuid> pillIds(const InlineTagPills& pills) {
    QList<QUuid> ids;
    for (const TagPill* pill : pills.findChildren<TagPill*>())
        ids << pill->tag().id;
    return ids;
}

// Turns a menu into lines that can be compared in one go. The tick is read from the action's
// "symbolName" property, not from its checked state.
QStringList tagMenuText(const QMenu& menu) {
    QStringList lines;
    for (const QAction* action : menu.actions())
        lines << (action->isSeparator() ? QStringLiteral("--")
                                        : action->text() + (action->property("symbolName") ==
                                                                    QStringLiteral("checkmark")
                                                                ? QStringLiteral(" ✓")
                                                                : QString()));
    return lines;
}

TEST(TagPills, CutAfterTheVisibleCountWithTheRestCountedAndNothingWithoutTags) {
    struct Case {
        int tags;
        int maxVisible;
        int pills;
        QString overflow;
    };
    // Five tags with room for three give three pills and "+2". With room for none, four tags give
    // only "+4", while three in three places need no overflow text.
    for (const Case& each : QList<Case>{
             {0, 3, 0, ""}, {0, 0, 0, ""}, {3, 3, 3, ""}, {5, 3, 3, "+2"}, {4, 0, 0, "+4"}}) {
        const QList<Tag> tags = someTags(each.tags);
        InlineTagPills pills(tags, each.maxVisible);
        // Without an ancestor isVisibleTo means the same as isVisible, so pills with tags must be
        // visible although the test never calls show. Four tags with no visible pill still count.
        EXPECT_EQ(pills.isVisibleTo(nullptr), each.tags > 0) << each.tags;
        EXPECT_EQ(pillIds(pills).size(), each.pills);
        // The cut keeps the leading tags in their given order.
        for (qsizetype n = 0; n < pillIds(pills).size(); ++n)
            EXPECT_EQ(pillIds(pills)[n], tags[n].id);
        const QLabel* const more = pills.findChild<QLabel*>("tagOverflow");
        // A missing overflow label and an empty text count as the same result.
        EXPECT_EQ(more ? more->text() : QString(), each.overflow);
    }
    const TagPill compact(makeTag("Backend"), TagPill::Style::compact);
    EXPECT_EQ(compact.accessibleName(), "Tag: Backend");
    EXPECT_EQ(compact.sizeHint(), QSize(10, 10));
    EXPECT_EQ(TagPill::displayColor(TagColor::red), QColor(0xFF, 0x3B, 0x30));
}

TEST(TagPickerMenus, ListTagsWithChecksThenNewAndManageAndCallTheirClosures) {
    // Both tags carry the same name, so the tick and the toggles can be right only if the menu
    // goes by id.
    const Tag a = makeTag("Same");
    const Tag b = makeTag("Same");
    QList<QUuid> toggled;
    int newTags = 0;
    int manage = 0;
    const TagPickerMenu picker{{a, b},
                               [&](const Tag& tag) { return tag.id == b.id; },
                               [&](const Tag& tag) { toggled << tag.id; },
                               [&] { ++newTags; },
                               [&] { ++manage; }};
    QMenu menu;
    QMenu* const submenu = picker.addTo(menu);
    EXPECT_EQ(submenu->title(), "Tag…");
    EXPECT_EQ(tagMenuText(*submenu),
              (QStringList{"Same", "Same ✓", "--", "New tag…", "Manage tags…"}));
    // Triggers the whole menu in order, the separator included, so the recorded calls show that
    // each entry reaches its own closure once.
    for (QAction* action : submenu->actions())
        action->trigger();
    EXPECT_EQ(toggled, (QList<QUuid>{a.id, b.id}));
    EXPECT_EQ(newTags, 1);
    EXPECT_EQ(manage, 1);

    QMenu empty;
    // Empty closures do here because nothing is triggered. Without tags there is no separator
    // either, so the menu starts with "New tag…".
    TagPickerMenu{{}, {}, {}, {}, {}}.addTo(empty);
    EXPECT_EQ(tagMenuText(*empty.actions().first()->menu()),
              (QStringList{"New tag…", "Manage tags…"}));

    const QUuid server = QUuid::createUuid();
    // No socket and an empty socket give the same identity string, server id, socket and name
    // joined by bars, yet the keys compare unequal. Code that looks up by identity therefore
    // treats them as one, while code that uses equality does not.
    const SessionStateKey absent{server, "work", std::nullopt};
    const SessionStateKey emptySocket{server, "work", QString()};
    EXPECT_EQ(absent.identity(), emptySocket.identity());
    EXPECT_EQ(absent.identity(), server.toString(QUuid::WithoutBraces).toUpper() + "||work");
    EXPECT_NE(absent, emptySocket);
    // The last eight characters are exactly the socket and the name with their two bars, so the
    // random server id stays out of the comparison.
    EXPECT_EQ((SessionStateKey{server, "work", QStringLiteral("ci")}).identity().right(8),
              "|ci|work");
}

TEST(NewTagSheets, CreateOnlyATrimmedNameInThePickedColourAndCancelCreatesNothing) {
    QList<std::pair<QString, TagColor>> created;
    NewTagSheet sheet([&](const QString& name, TagColor color) { created.append({name, color}); });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.nameField()->setFocus();
    QTest::keyClicks(sheet.nameField(), "  \t ");
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    // Return must respect the disabled button: a name of nothing but white space leaves the sheet
    // open and creates nothing.
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(created.isEmpty());

    sheet.nameField()->setText("  Backend \n");
    EXPECT_TRUE(sheet.createButton()->isEnabled());
    testing::keepScreenshot(sheet.grab().toImage(), "tag-new-sheet");
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    // Surrounding white space is gone from the name, and blue is the colour when no swatch was
    // clicked.
    EXPECT_EQ(created, (QList<std::pair<QString, TagColor>>{{"Backend", TagColor::blue}}));

    NewTagSheet red([&](const QString& name, TagColor color) { created.append({name, color}); });
    red.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&red));
    red.nameField()->setText("Hot");
    // The first swatch is red, and the picker must report it before the button passes it on.
    QTest::mouseClick(red.colorPicker()->swatches()[0], Qt::LeftButton);
    EXPECT_EQ(red.colorPicker()->selected(), TagColor::red);
    red.createButton()->click();
    EXPECT_EQ(created.last(), (std::pair<QString, TagColor>{"Hot", TagColor::red}));

    for (const bool escape : {false, true}) {
        // The closure would add an entry if either way of cancelling created a tag, and the size
        // check after the loop would then find more than the two made above.
        NewTagSheet cancelled([&](const QString&, TagColor) {
            created.append({"x", TagColor::gray});
        });
        cancelled.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cancelled));
        cancelled.nameField()->setText("Never");
        if (escape)
            QTest::keyClick(cancelled.nameField(), Qt::Key_Escape);
        else
            cancelled.cancelButton()->click();
        EXPECT_FALSE(cancelled.isVisible());
    }
    EXPECT_EQ(created.size(), 2);
}

TEST(ManageTagsSheets, RowsRenameOnReturnOnlyAndRecolourAndDeleteAtOnce) {
    ManageTagsSheet none({});
    EXPECT_FALSE(none.emptyText()->isHidden());
    EXPECT_EQ(none.emptyText()->text(),
              "No tags yet. Right-click a session in the sidebar to add one.");
    EXPECT_TRUE(none.rows().isEmpty());

    const Tag backend = makeTag("Backend", TagColor::green);
    const Tag other = makeTag("Other", TagColor::purple);
    QStringList calls;
    ManageTagsSheet sheet({backend, other});
    // The recorders add a question mark when the id is not the expected one, so comparing the
    // strings also checks which tag was meant.
    QObject::connect(&sheet, &ManageTagsSheet::renameRequested,
                     [&](const QUuid& id, const QString& name) {
                         calls << "rename " + name + (id == backend.id ? "" : "?");
                     });
    QObject::connect(&sheet, &ManageTagsSheet::recolorRequested,
                     [&](const QUuid& id, TagColor color) {
                         calls << "recolor " + tagColorText(color) + (id == backend.id ? "" : "?");
                     });
    QObject::connect(&sheet, &ManageTagsSheet::deleteRequested, [&](const QUuid& id) {
        calls << QString(id == other.id ? "delete other" : "delete ?");
    });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_TRUE(sheet.emptyText()->isHidden());
    ASSERT_EQ(sheet.rows().size(), 2);
    ManageTagsRow* const row = sheet.rows()[0];
    EXPECT_EQ(row->nameField()->text(), "Backend");

    struct Typed {
        QString text;
        QStringList expected;
    };
    // Blank text and the current name with spaces around it ask for nothing. A change of case
    // alone is a rename. The field keeps what was typed, spaces included, and Return does not
    // close the sheet.
    for (const Typed& each :
         QList<Typed>{{"   ", {}}, {" Backend ", {}}, {"backend", {"rename backend"}}}) {
        calls.clear();
        row->nameField()->setText(each.text);
        row->nameField()->setFocus();
        QTest::keyClick(row->nameField(), Qt::Key_Return);
        EXPECT_EQ(calls, each.expected) << each.text.toStdString();
        EXPECT_EQ(row->nameField()->text(), each.text);
        EXPECT_TRUE(sheet.isVisible());
    }
    // Typing without Return renames nothing, also when "Done" closes the sheet.
    calls.clear();
    row->nameField()->setText("Draft");
    // The fourth swatch is green, which this tag already has. The request goes out on each click
    // all the same, so a receiver must cope with repeats.
    QTest::mouseClick(row->colorPicker()->swatches()[3], Qt::LeftButton);
    QTest::mouseClick(row->colorPicker()->swatches()[3], Qt::LeftButton);
    QTest::mouseClick(sheet.rows()[1]->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{"recolor green", "recolor green", "delete other"}));

    // A new list keeps the row and its draft; a tag gone takes its row.
    Tag renamed = backend;
    renamed.name = "Elsewhere";
    renamed.color = TagColor::red;
    sheet.setTags({renamed});
    ASSERT_EQ(sheet.rows().size(), 1);
    EXPECT_EQ(sheet.rows()[0], row);
    EXPECT_EQ(row->nameField()->text(), "Draft");
    EXPECT_EQ(row->colorPicker()->selected(), TagColor::red);
    // None of these tags is the one behind `row`, so its row goes away here and the pointer must
    // not be used after this line.
    sheet.setTags(someTags(40));
    // Lets the posted layout work run before the height is read. Forty rows must scroll inside 360
    // pixels instead of stretching the sheet.
    QApplication::processEvents();
    EXPECT_LE(sheet.findChild<QScrollArea*>()->height(), 360);
    // Going back to a short list must leave its rows visible after the long one.
    sheet.setTags({backend, other});
    QApplication::processEvents();
    EXPECT_TRUE(sheet.rows()[1]->isVisible());
    testing::keepScreenshot(sheet.grab().toImage(), "tag-manage-sheet");

    calls.clear();
    sheet.doneButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(calls.isEmpty());
}

TEST(TagSheetWiring, ANewTagIsTrimmedAppendedAndTagsItsTargetOnce) {
    testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    const SessionStateKey target{QUuid::createUuid(), "work", std::nullopt};
    // A name that is blank after trimming creates neither a tag nor a link to the session.
    TagSheets::createAndApply(model.curationAsking(), target, " \n ", TagColor::red);
    EXPECT_TRUE(model.curation().tags().get().isEmpty());
    EXPECT_TRUE(model.curation().sessionTags().get().isEmpty());

    // A tag that exists beforehand shows that the new one goes to the end and that only the new
    // one is applied to the target.
    const std::optional<Tag> first = model.curationAsking().createTag("First", TagColor::gray);
    TagSheets::createAndApply(model.curationAsking(), target, "  Second ", TagColor::blue);
    const QList<Tag> tags = model.curation().tags().get();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].id, first->id);
    EXPECT_EQ(tags[1].name, "Second");
    const QList<SessionTag> memberships = model.curation().sessionTags().get();
    ASSERT_EQ(memberships.size(), 1);
    EXPECT_EQ(memberships[0].tagId, tags[1].id);
    EXPECT_EQ(memberships[0].tmuxSessionName, "work");
    // The missing socket is stored as missing, not as an empty string.
    EXPECT_FALSE(memberships[0].socketName.has_value());
    EXPECT_TRUE(model.curation().sessionHasTag(tags[1].id, target.serverId, "work", std::nullopt));
    // The same session name on another socket is a different session and must not carry the tag.
    EXPECT_FALSE(
        model.curation().sessionHasTag(tags[1].id, target.serverId, "work", QString("ci")));

    // The manage sheet follows the model's list and acts on it.
    QWidget parent;
    parent.show();
    ManageTagsSheet* const sheet =
        TagSheets::openManageTags(model.curation(), model.curationAsking(), &parent);
    ASSERT_EQ(sheet->rows().size(), 2);
    // The second swatch is orange. The model is read straight after the click, so the request has
    // to reach it within the call.
    QTest::mouseClick(sheet->rows()[0]->colorPicker()->swatches()[1], Qt::LeftButton);
    EXPECT_EQ(model.curation().tags().get()[0].color, TagColor::orange);
    sheet->rows()[1]->deleteButton()->click();
    // The row may go only after events have run, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().size() == 1; }));
    // Deleting the tag also removes its link to the session, so no membership points to a tag that
    // is gone.
    EXPECT_TRUE(model.curation().sessionTags().get().isEmpty());
    sheet->rows()[0]->nameField()->setText("Renamed");
    // Commits the typed name directly, without a key press. The row left is the first tag's, so
    // the model's first entry changes.
    sheet->rows()[0]->commitRename();
    EXPECT_EQ(model.curation().tags().get()[0].name, "Renamed");

    // Swatches and the sheet's controls are reachable and named.
    const auto audit = testing::auditAccessibility(*sheet);
    EXPECT_TRUE(audit.passed()) << audit.report();
    sheet->close();
}

} // namespace
} // namespace pelicarte
