/*
 * Builds a row of exclusive buttons, one per trend window, and keeps m_window in step with the
 * checked one. Clicks and arrow keys both go through choose(), which emits windowChosen only on a
 * real change, while setWindow() updates the picker silently.
 */
#include "PelicarteKit/performancehistory/views/TrendWindowPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace pelicarte {

TrendWindowPicker::TrendWindowPicker(QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("trendWindowPicker"));
    setAccessibleName(tr("Window"));
    setMaximumWidth(maximumPickerWidth);
    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const TrendWindow window : TrendWindows::all()) {
        auto* const button = new QPushButton(TrendWindows::title(window), this);
        button->setObjectName(TrendWindows::rawValue(window));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Key presses go to the focused button, not to this widget, so the filter catches the
        // arrows there before the button handles them itself.
        button->installEventFilter(this);
        // The enum value is the button's id, which button() and the idClicked handler rely on to
        // convert between the two.
        m_group->addButton(button, int(window));
        layout->addWidget(button);
    }
    m_group->button(int(m_window))->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { choose(TrendWindow(id)); });
}

QPushButton* TrendWindowPicker::button(TrendWindow window) const {
    return static_cast<QPushButton*>(m_group->button(int(window)));
}

void TrendWindowPicker::setWindow(TrendWindow window) {
    m_window = window;
    button(window)->setChecked(true);
}

void TrendWindowPicker::choose(TrendWindow window) {
    // Compared first, because setWindow() overwrites m_window.
    const bool changed = window != m_window;
    setWindow(window);
    if (changed)
        Q_EMIT windowChosen(window);
}

bool TrendWindowPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QList<TrendWindow> windows = TrendWindows::all();
    const qsizetype at = windows.indexOf(m_window);
    // The choice stops at the ends instead of wrapping: with two windows, Right moves index 0 to
    // 1, and Right again stays at 1. The key is consumed either way.
    qsizetype next = at;
    if (key == Qt::Key_Left || key == Qt::Key_Up)
        next = qMax<qsizetype>(at - 1, 0);
    else if (key == Qt::Key_Right || key == Qt::Key_Down)
        next = qMin<qsizetype>(at + 1, windows.size() - 1);
    else
        return QWidget::eventFilter(watched, event);
    choose(windows[next]);
    button(windows[next])->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace pelicarte
