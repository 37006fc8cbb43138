/*
 * Shows a tool button, sends it a tooltip event and reads back both the tip on screen and the name
 * given to assistive technology. Each pass builds a new button, once for either value of the
 * interactive flag.
 */
#include "PelicarteKit/ui/IconTooltip.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The label is the hover text and the spoken name, verbatim, whether the control is interactive
// or not.
TEST(IconTooltip, GivesTheLabelAsTooltipAndAccessibleName) {
    const QString label = QStringLiteral("Peek at this session's screen");
    for (const bool interactive : {false, true}) {
        QToolButton button;
        iconTooltip(button, label, interactive);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

        // Sent by hand so that the test depends on neither a real pointer nor the hover delay; the
        // event needs the same point in widget and in screen coordinates.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), button.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&button, &hover);
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
        EXPECT_EQ(QToolTip::text(), label);
        QToolTip::hideText();

        QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), label);
    }
}

} // namespace
} // namespace pelicarte
