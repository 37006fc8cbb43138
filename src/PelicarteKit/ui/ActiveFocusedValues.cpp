/*
 * Forwards change notices from one window's focused values at a time, switching when another
 * non-popup window of the application becomes active.
 */
#include "PelicarteKit/ui/ActiveFocusedValues.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace pelicarte {

ActiveFocusedValues::ActiveFocusedValues(QObject* parent) : QObject(parent) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this] { follow(QApplication::activeWindow()); });
    follow(QApplication::activeWindow());
}

void ActiveFocusedValues::follow(QWidget* window) {
    if (!window || window->windowType() == Qt::Popup || window == m_window)
        return;
    // Otherwise the window left behind would go on raising changed.
    QObject::disconnect(m_valuesChanged);
    m_window = window;
    m_values = &FocusedValues::of(window);
    m_valuesChanged =
        connect(m_values, &FocusedValues::changed, this, &ActiveFocusedValues::changed);
    // The QPointer is already null when the followed window dies; if another is followed by then,
    // nothing is reset.
    connect(window, &QObject::destroyed, this, [this] {
        if (m_window.isNull()) {
            m_window = nullptr;
            m_values = nullptr;
            Q_EMIT changed();
        }
    });
    Q_EMIT changed();
}

} // namespace pelicarte
