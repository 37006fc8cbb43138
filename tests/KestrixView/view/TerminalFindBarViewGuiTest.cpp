/*
 * Drives the find bar with simulated keys and clicks and compares what its callbacks report. The
 * tests call record before any input, to connect the callbacks to a Recorded that they read
 * afterwards; the last test leaves the callbacks unset. No terminal is searched, so only the bar's
 * own wiring is covered.
 */
#include "Kestrix/view/TerminalFindBarView.h"

#include <optional>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

struct Recorded {
    QStringList searches;
    QStringList actions;
    // Stays empty until a report arrives, which tells no report from one with all options off.
    std::optional<SearchOptions> options;
};

// The callbacks hold a reference to out, so it has to be alive whenever the bar reports.
void record(TerminalFindBarView& bar, Recorded& out) {
    bar.onSearchChanged = [&out](const QString& text) { out.searches << text; };
    bar.onFindNext = [&out] { out.actions << "next"; };
    bar.onFindPrevious = [&out] { out.actions << "previous"; };
    bar.onClose = [&out] { out.actions << "close"; };
    bar.onOptionsChanged = [&out](const SearchOptions& options) { out.options = options; };
}

TEST(TerminalFindBarViewTest, FieldKeysAndButtonsReachTheirCallbacks) {
    TerminalFindBarView bar;
    Recorded got;
    record(bar, got);
    QLineEdit* field = bar.searchField();
    EXPECT_EQ(field->placeholderText(), "Find");

    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(got.searches, (QStringList{"a", "ab", "a", ""}));

    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Escape);
    bar.previousButton()->click();
    bar.nextButton()->click();
    bar.closeButton()->click();
    EXPECT_EQ(got.actions, (QStringList{"next", "previous", "close", "previous", "next", "close"}));
    EXPECT_EQ(bar.previousButton()->toolTip(), "Previous");
    EXPECT_EQ(bar.closeButton()->toolTip(), "Close");
}

TEST(TerminalFindBarViewTest, TickingAnOptionReportsAllThree) {
    TerminalFindBarView bar;
    Recorded got;
    record(bar, got);
    bar.wholeWordButton()->setChecked(true);
    bar.caseSensitiveButton()->click();
    ASSERT_TRUE(got.options);
    // A report carries the state of all options: the later click on case sensitivity still
    // includes whole word, which was set before it.
    EXPECT_EQ(*got.options, (SearchOptions{.caseSensitive = true, .wholeWord = true}));
    EXPECT_EQ(bar.caseSensitiveButton()->text(), "Aa");
    EXPECT_EQ(bar.regexButton()->toolTip(), "Regex");
}

TEST(TerminalFindBarViewTest, WithoutCallbacksActionsDoNothing) {
    TerminalFindBarView bar;
    QTest::keyClicks(bar.searchField(), "x");
    QTest::keyClick(bar.searchField(), Qt::Key_Return);
    bar.closeButton()->click();
    bar.regexButton()->click();
    // Getting here without a crash or an exception is the whole check.
    SUCCEED();
}

} // namespace
} // namespace kestrix
