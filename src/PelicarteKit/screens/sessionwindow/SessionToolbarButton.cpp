#include "PelicarteKit/screens/sessionwindow/SessionToolbarButton.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QKeyEvent>

namespace pelicarte {

SessionToolbarButton::SessionToolbarButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setIconSize(QSize(18, 18));
}

void SessionToolbarButton::present(const QString& symbolName, const QString& label,
                                   const QString& help) {
    // A new icon repaints and relayouts the button even when it draws the same.
    const QColor tint = palette().color(QPalette::ButtonText);
    if (symbolName != m_symbolName || tint != m_tint) {
        setIcon(IconCatalogue::icon(symbolName, tint, 18));
        m_symbolName = symbolName;
        m_tint = tint;
    }
    // Qt sets both anew even when unchanged, and tells assistive tools of each new name: the
    // window presents its buttons again at every typed key.
    if (label != accessibleName())
        setAccessibleName(label);
    if (help != toolTip())
        setToolTip(help);
}

void SessionToolbarButton::keyPressEvent(QKeyEvent* event) {
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && event->modifiers() == Qt::NoModifier && isEnabled()) {
        animateClick();
        return;
    }
    QToolButton::keyPressEvent(event);
}

} // namespace pelicarte
