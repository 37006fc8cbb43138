/*
 * Checks that a window can be used by keyboard and screen reader, and gathers the faults as text.
 * It activates the window, lists the controls that should take Tab, checks their accessible names,
 * then presses real Tab keys and compares where the focus went with that list. A fault does not
 * end the audit, so one run reports as much as it can.
 */
#include "support/AccessibilityAudit.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace pelicarte::testing {

namespace {

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// Gives the class and, if set, the object name, such as QPushButton "save".
QString describe(QWidget* widget) {
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
}

bool isTabControl(QWidget* widget, QWidget& window) {
    // A widget with a focus proxy is left out because the focus goes to its proxy, which is judged
    // by itself. TabFocus is compared as a whole mask, so a widget that takes focus only by click
    // does not count.
    return widget->isVisibleTo(&window) && widget->isEnabled() && !widget->focusProxy() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

QList<QWidget*> tabControls(QWidget& window) {
    QList<QWidget*> controls;
    // The focus chain lists the window's widgets in Tab order.
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        if (w->window() == &window && isTabControl(w, window))
            controls.append(w);
    return controls;
}

// Presses Tab from the first control until the focus comes back to it.
void walkTabOrder(QWidget& window, const QList<QWidget*>& controls, AccessibilityAudit& audit) {
    if (controls.isEmpty())
        return;
    // A control takes the focus only while its window is active; on a busy machine a window
    // shown just before may take the activation back late, so it is asked for again.
    const bool focused = QTest::qWaitFor(
        [&] {
            if (!window.isActiveWindow())
                window.activateWindow();
            // Asked again on each poll, since a request made while the window was inactive may not
            // have taken effect.
            controls.first()->setFocus(Qt::TabFocusReason);
            return QApplication::focusWidget() == controls.first();
        },
        5000);
    if (!focused) {
        audit.faults << describe(controls.first()) + QStringLiteral(" does not take the focus");
        return;
    }
    QWidget* current = controls.first();
    // The bound ends a walk that never returns to the first control. If Tab goes a, b, c and then
    // between b and c, the loop stops after four presses with a, b, c, b in tabOrder.
    for (qsizetype step = 0; step <= controls.size(); ++step) {
        audit.tabOrder.append(current);
        QTest::keyClick(current, Qt::Key_Tab);
        QWidget* const next = QApplication::focusWidget();
        if (next == current) {
            audit.faults << describe(current) + QStringLiteral(" keeps the focus on Tab");
            break;
        }
        // Back at the first control the round is complete. Focus that is lost or leaves the window
        // also ends the walk, and the controls not yet visited are reported below.
        if (next == controls.first() || !next || next->window() != &window)
            break;
        current = next;
    }
    for (QWidget* control : controls)
        if (!audit.tabOrder.contains(control))
            audit.faults << describe(control) + QStringLiteral(" is never reached with Tab");
}

} // namespace

std::string AccessibilityAudit::report() const {
    // Empty when there are no faults, otherwise one fault to a line.
    return faults.join(QLatin1Char('\n')).toStdString();
}

AccessibilityAudit auditAccessibility(QWidget& window) {
    AccessibilityAudit audit;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        audit.faults << QStringLiteral("the window could not be made active");
    // Either one is enough, so a window with a title needs no accessible name of its own.
    if (accessibleName(&window).isEmpty() && window.windowTitle().isEmpty())
        audit.faults << QStringLiteral("the window has no accessible name or title");
    const QList<QWidget*> controls = tabControls(window);
    for (QWidget* control : controls)
        if (accessibleName(control).isEmpty())
            audit.faults << describe(control) + QStringLiteral(" has no accessible name");
    walkTabOrder(window, controls, audit);
    return audit;
}

} // namespace pelicarte::testing
