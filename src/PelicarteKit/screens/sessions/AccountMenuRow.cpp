/*
 * Paints a menu row in layers: the style's item background, the icon, then the label parts from
 * left to right. sizeHint and paintEvent step through the parts with the same inset and spacing,
 * so a change to one needs the same change in the other. Enabled state, icon and highlight are
 * read from the action and the menu at each paint, while the parts and the status are fixed at
 * construction.
 */
#include "PelicarteKit/screens/sessions/AccountMenuRow.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace pelicarte {

// The action and the menu are kept as references and must outlive the row's use of them. A changed
// account needs a new row, since nothing here refreshes the parts.
AccountMenuRow::AccountMenuRow(const TokenAccount& account, QAction& action, QMenu& menu)
    : QWidget(&menu), m_parts(AccountMenuRows::rowParts(account)), m_status(account.status),
      m_action(action), m_menu(menu) {
    setObjectName(QStringLiteral("accountMenuRow"));
    setAccessibleName(AccountMenuRows::rowText(account));
    // Hover, clicks and keys stay the menu's, as for its own items.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The row stores no highlight of its own, so it has to repaint whenever the menu reports a
    // hovered action.
    connect(&menu, &QMenu::hovered, this, qOverload<>(&QWidget::update));
    connect(&action, &QAction::changed, this, qOverload<>(&QWidget::update));
}

QSize AccountMenuRow::sizeHint() const {
    // Measured in the font the menu's style gives the row, as it is painted.
    ensurePolished();
    // Each part adds its text and a gap, the last one included: an inset of 30 with texts of 100
    // and 40 gives 30 + 108 + 48 = 186 before the margins.
    int width = leftInset();
    for (const AccountMenuRows::RowPart& part : m_parts)
        width += fontMetrics().horizontalAdvance(part.text) + partSpacing;
    const int height = std::max(fontMetrics().height(), iconExtent()) +
                       2 * style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &m_menu) + 8;
    return {width + 2 * style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &m_menu), height};
}

QColor AccountMenuRow::partColor(AccountMenuRows::RowPart::Style style, bool lit) const {
    const QPalette::ColorGroup group = m_action.isEnabled() ? QPalette::Active : QPalette::Disabled;
    // The highlight overrides every style, the status colour included.
    if (lit)
        return palette().color(group, QPalette::HighlightedText);
    switch (style) {
    case AccountMenuRows::RowPart::Style::primary:
        return palette().color(group, QPalette::WindowText);
    case AccountMenuRows::RowPart::Style::secondary:
        return palette().color(group, QPalette::PlaceholderText);
    case AccountMenuRows::RowPart::Style::status:
        // Leaves the switch for the one colour that does not come from the palette, so a disabled
        // action does not dim it.
        break;
    }
    return AccountMenuRows::statusColor(m_status);
}

void AccountMenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The menu's own item background, highlighted as its other items are.
    QStyleOptionMenuItem option;
    // The option gets no text or icon, which leaves those for the code below to draw.
    option.initFrom(this);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.menuRect = m_menu.rect();
    option.state.setFlag(QStyle::State_Enabled, m_action.isEnabled());
    option.state.setFlag(QStyle::State_Selected, highlighted());
    option.font = font();
    painter.save();
    style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &m_menu);
    // The style leaves its own pen and font behind.
    painter.restore();

    const int extent = iconExtent();
    const QIcon::Mode mode = m_action.isEnabled() ? QIcon::Normal : QIcon::Disabled;
    // Centred vertically: a row 30 high with a 16 pixel icon puts it at y = 7.
    m_action.icon().paint(&painter, QRect(iconLeft(), (height() - extent) / 2, extent, extent),
                          Qt::AlignCenter, mode);
    int x = leftInset();
    for (const AccountMenuRows::RowPart& part : m_parts) {
        const int width = fontMetrics().horizontalAdvance(part.text);
        painter.setPen(partColor(part.style, highlighted()));
        painter.drawText(QRect(x, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, part.text);
        x += width + partSpacing;
    }
}

bool AccountMenuRow::highlighted() const {
    // A disabled action is not shown highlighted even when it is the menu's active one.
    return m_action.isEnabled() && m_menu.activeAction() == &m_action;
}

int AccountMenuRow::iconExtent() const {
    return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &m_menu);
}

int AccountMenuRow::iconLeft() const {
    return style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &m_menu) + 6;
}

int AccountMenuRow::leftInset() const {
    return iconLeft() + iconExtent() + partSpacing;
}

} // namespace pelicarte
