/*
 * Clicks rows in a selection model, with and without Shift, and compares the ticks after a click
 * with an expected string of 0 and 1. The model is given the row list and a group key with each
 * click and remembers an anchor for that group; a Shift click ticks the rows between the anchor
 * and the clicked row in the list it was given. Select mode is entered before the clicks, and
 * leaving and entering it again drops ticks and anchors.
 */
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QUuid selectModeServer =
    QUuid::fromString(QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));

QList<SessionRef> selectionRows(int count) {
    QList<SessionRef> rows;
    for (int n = 0; n < count; ++n)
        rows.append(
            {selectModeServer, "s" + QString::number(n), std::nullopt, std::nullopt, std::nullopt});
    return rows;
}

// Which of the rows are ticked, as a string of 0 and 1.
QString ticks(const SessionSelectionModel& model, const QList<SessionRef>& rows) {
    QString text;
    for (const SessionRef& row : rows)
        text += model.isSelected(row.id()) ? '1' : '0';
    return text;
}

TEST(SessionSelection, PlainClicksToggleAndAnchorShiftClicksOnlyAddTheRange) {
    const QList<SessionRef> rows = selectionRows(6);
    struct Click {
        int row;
        bool shift;
        QString after;
    };
    struct Case {
        const char* name;
        QList<Click> clicks;
    };
    // Ticks add up over a case. With the anchor at row 2, Shift on row 5 ticks rows 2 to 5; Shift
    // on row 3 then measures from row 2 again but unticks nothing, so 001111 stays.
    const QList<Case> cases{
        {"shift without an anchor is plain", {{3, true, "000100"}, {3, true, "000100"}}},
        {"both directions", {{4, false, "000010"}, {1, true, "011110"}}},
        {"ranges measure from the same anchor",
         {{2, false, "001000"}, {5, true, "001111"}, {3, true, "001111"}}},
        {"a plain click unticks and re-anchors",
         {{2, false, "001000"}, {2, false, "000000"}, {4, true, "001110"}}},
        {"shift on the anchor keeps it ticked", {{1, false, "010000"}, {1, true, "010000"}}},
    };
    for (const Case& each : cases) {
        SessionSelectionModel model;
        model.enterSelectMode();
        for (const Click& click : each.clicks) {
            model.toggle(rows[click.row], rows, "workspace.A", click.shift);
            EXPECT_EQ(ticks(model, rows), click.after) << each.name;
        }
    }
}

TEST(SessionSelection, AnchorsArePerGroupAndLeavingOrEnteringClearsEverything) {
    const QList<SessionRef> rows = selectionRows(4);
    SessionSelectionModel model;
    model.enterSelectMode();
    EXPECT_TRUE(model.selectMode().get());
    model.toggle(rows[0], rows, "a", false);
    // Another group has no anchor yet; a row missing from the list is a plain toggle too.
    model.toggle(rows[3], rows, "b", true);
    EXPECT_EQ(ticks(model, rows), "1001");
    model.toggle(rows[2], {rows[3]}, "b", true);
    EXPECT_EQ(ticks(model, rows), "1011");
    model.toggle(rows[1], {}, "a", true);
    EXPECT_EQ(ticks(model, rows), "1111");

    // One session in two lists has one tick.
    const SessionRef again = rows[0];
    EXPECT_TRUE(model.isSelected(again.id()));
    model.exitSelectMode();
    EXPECT_FALSE(model.selectMode().get());
    EXPECT_EQ(ticks(model, rows), "0000");
    model.enterSelectMode();
    // Row 0 was this group's anchor before the mode was left. Had it survived, this click would
    // tick rows 0 to 2 and give 1110.
    model.toggle(rows[2], rows, "a", true);
    EXPECT_EQ(ticks(model, rows), "0010");

    // The first of two rows with the same key is its position.
    const QList<SessionRef> twice{rows[0], rows[1], rows[0], rows[3]};
    // Row 3 becomes the anchor at place 3. Row 0 stands at places 0 and 2: measured from place 0
    // the range takes in row 1 as well, while from place 2 row 1 would stay unticked and the
    // result would be 1011.
    model.toggle(rows[3], twice, "c", false);
    model.toggle(rows[0], twice, "c", true);
    EXPECT_EQ(ticks(model, rows), "1111");
}

} // namespace
} // namespace pelicarte
