/*
 * Watches key presses across the whole application and, when the paste shortcut arrives at the
 * composer or a widget inside it, lets the callback decide whether the press goes any further.
 */
#include "PelicarteKit/reading/ComposerPasteMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pelicarte {

ComposerPasteMonitor::ComposerPasteMonitor(QWidget* composer, std::function<bool()> onPaste,
                                           QObject* parent)
    : QObject(parent), m_composer(composer), m_onPaste(std::move(onPaste)) {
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
    const bool inComposer = widget && (widget == m_composer || m_composer->isAncestorOf(widget));
    // The callback's answer is the filter's answer: true swallows the key press before the widget
    // gets it, false lets delivery go on.
    if (inComposer && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
        return m_onPaste();
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
