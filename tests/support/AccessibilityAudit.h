#pragma once

#include <QList>
#include <QStringList>

#include <string>

class QWidget;

namespace pelicarte::testing {

// What the accessibility audit of one window found. Use it as
//     const auto audit = testing::auditAccessibility(window);
//     EXPECT_TRUE(audit.passed()) << audit.report();
struct AccessibilityAudit {
    // One sentence per fault: a window or focusable control without an accessible name, a
    // control that Tab never reaches, a control that keeps the focus on Tab.
    QStringList faults;
    // The controls in the order Tab visited them, from the window's first.
    QList<QWidget*> tabOrder;

    bool passed() const { return faults.isEmpty(); }
    std::string report() const;
};

// Activates the shown window and walks it: every visible, enabled control that takes Tab focus
// must have an accessible name and be reached by pressing Tab from the first one, and Tab must
// come back round to where it started.
AccessibilityAudit auditAccessibility(QWidget& window);

} // namespace pelicarte::testing
