/*
 * Draws a clickable row from three child labels over a background the button paints itself. The
 * setters fill the labels and repeat the title and caption in the button's own accessibility
 * fields, since QAbstractButton knows nothing of its child labels. Enter and leave events keep the
 * hover flag and ask for a repaint; paintEvent turns that flag, the pressed state and the focus
 * into a wash and a focus frame beneath the labels.
 */
#include "PelicarteKit/servers/views/QuickStartRowButton.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr int quickStartRowSymbolSize = 22;

// The labels only show: presses and hovering belong to the button around them.
QLabel* quickStartRowLabel(const char* objectName, QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QuickStartRowButton::QuickStartRowButton(const QString& objectName, QWidget* parent)
    : QAbstractButton(parent), m_symbol(quickStartRowLabel("rowSymbol", this)),
      m_title(quickStartRowLabel("rowTitle", this)),
      m_caption(quickStartRowLabel("rowCaption", this)) {
    setObjectName(objectName);
    // Takes the focus by Tab as well as by click, so the row works from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_caption->setWordWrap(true);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_caption->setFont(small);
    // Hidden until setCaption gets some text, so a row without a caption keeps no gap below its
    // title.
    m_caption->hide();
    m_symbol->setFixedSize(quickStartRowSymbolSize, quickStartRowSymbolSize);

    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(10);
    auto* const column = new QVBoxLayout();
    column->setSpacing(1);
    column->addWidget(m_title);
    column->addWidget(m_caption);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
}

void QuickStartRowButton::setTitle(const QString& title) {
    m_title->setText(title);
    // paintEvent does not draw this text; what the user sees is the label's.
    setText(title);
    setAccessibleName(title);
}

void QuickStartRowButton::setCaption(const QString& caption) {
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    setAccessibleDescription(caption);
}

void QuickStartRowButton::setSymbol(const QString& symbol, const QColor& color) {
    m_symbolName = symbol;
    m_symbol->setPixmap(IconCatalogue::icon(symbol, color, quickStartRowSymbolSize)
                            .pixmap(quickStartRowSymbolSize, quickStartRowSymbolSize));
}

QString QuickStartRowButton::title() const {
    return m_title->text();
}

QString QuickStartRowButton::caption() const {
    return m_caption->text();
}

void QuickStartRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_hovered || isDown()) {
        QColor wash = palette().color(QPalette::Highlight);
        // A press wins over hovering: a row held down is washed at 0.22 opacity, one merely
        // hovered at 0.10.
        wash.setAlphaF(isDown() ? 0.22 : 0.10);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        // Half a pixel in on each side keeps the smoothed edge inside the widget: a row 200 wide
        // is filled from 0.5 to 199.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        // initFrom also sets the rectangle to the whole widget, so the inset has to come after it.
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void QuickStartRowButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuickStartRowButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pelicarte
