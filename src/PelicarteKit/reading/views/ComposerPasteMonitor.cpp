/*
 * Filters key presses for the whole application and hands a plain Ctrl+V to onPaste when the
 * receiving widget lies within the scope. The answer of onPaste is returned as the filter's
 * result, so false lets the key travel on as usual.
 */
#include "PelicarteKit/reading/views/ComposerPasteMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pelicarte {

namespace {

// Ctrl+V alone: with Shift, Alt or Meta held it is another command.
bool isPlainPaste(const QKeyEvent& key) {
    // Masked to these four, so other flags, such as the keypad one, do not spoil the comparison.
    const Qt::KeyboardModifiers held = key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                          Qt::AltModifier | Qt::MetaModifier);
    return key.key() == Qt::Key_V && held == Qt::ControlModifier;
}

} // namespace

ComposerPasteMonitor::ComposerPasteMonitor(QWidget* scope, std::function<bool()> onPaste,
                                           QObject* parent)
    : QObject(parent), m_scope(scope), m_onPaste(std::move(onPaste)) {
    if (qApp) {
        qApp->installEventFilter(this);
        m_installed = true;
    }
}

ComposerPasteMonitor::~ComposerPasteMonitor() {
    if (m_installed)
        qApp->removeEventFilter(this);
}

bool ComposerPasteMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_onPaste)
        return QObject::eventFilter(watched, event);
    auto* const widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is false for the widget itself, hence the separate comparison. Receivers that
    // are not widgets are never in scope.
    const bool inScope = widget && (widget == m_scope || m_scope->isAncestorOf(widget));
    if (inScope && isPlainPaste(*static_cast<QKeyEvent*>(event)))
        return m_onPaste();
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
