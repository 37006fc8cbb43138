/*
 * Turns the accessibility audit on a window with known faults and checks that it names each of
 * them and nothing else. The one window grows as the test goes on: an unnamed button is found and
 * named, then a text editor that swallows Tab is added and corrected, and the last audit must
 * pass.
 */
#include "support/AccessibilityAudit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The audit every window test runs must itself catch the faults it names.
TEST(AccessibilityAuditGuiTest, NamesTheFaultsOfAWindow) {
    QWidget window;
    window.setWindowTitle("Audit");
    auto* const layout = new QVBoxLayout(&window);
    auto* const named = new QPushButton("Connect");
    auto* const unnamed = new QPushButton;
    unnamed->setObjectName("iconOnly");
    auto* const label = new QLabel("Host:");
    auto* const host = new QLineEdit;
    // The buddy label gives the line edit its name, so the audit has no fault to report for it.
    label->setBuddy(host);
    layout->addWidget(named);
    layout->addWidget(unnamed);
    layout->addWidget(label);
    layout->addWidget(host);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto audit = testing::auditAccessibility(window);
    EXPECT_EQ(audit.faults, QStringList{"QPushButton \"iconOnly\" has no accessible name"});
    EXPECT_EQ(audit.tabOrder, (QList<QWidget*>{named, unnamed, host}));

    unnamed->setAccessibleName("Settings");
    auto* const notes = new QTextEdit; // takes Tab as text
    notes->setAccessibleName("Notes");
    auto* const after = new QPushButton("Save");
    layout->addWidget(notes);
    layout->addWidget(after);
    // A layout shows a child added to a visible window only when events run next; show() makes
    // both visible before the audit.
    notes->show();
    after->show();
    audit = testing::auditAccessibility(window);
    // One cause, two faults: the editor keeps the focus, so Tab never gets to the button behind
    // it.
    EXPECT_EQ(audit.faults, (QStringList{"QTextEdit keeps the focus on Tab",
                                         "QPushButton is never reached with Tab"}));

    notes->setTabChangesFocus(true);
    audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

} // namespace
} // namespace pelicarte
