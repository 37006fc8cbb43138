/*
 * Draws a translucent layer over a parent widget, with a small card in its centre. The constructor
 * builds the card once; later calls change only the message and the button. An event filter on the
 * parent keeps the layer at the parent's size, so no layout has to manage it.
 */
#include "PelicarteKit/account/OverlayCard.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QLabel* label(const QString& text, const QString& style, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setAlignment(Qt::AlignCenter);
    result->setWordWrap(true);
    result->setStyleSheet(style);
    return result;
}

} // namespace

OverlayCard::OverlayCard(const Look& look, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setMaximumWidth(360);
    // The #card selector limits the background and border to this widget; a bare rule would also
    // reach the labels and the button inside it.
    card->setStyleSheet(QStringLiteral("#card { background: rgb(31, 31, 31); border-radius: 16px; "
                                       "border: 1px solid rgba(255, 255, 255, 31); }"));
    auto* items = new QVBoxLayout(card);
    items->setContentsMargins(24, 24, 24, 24);
    items->setSpacing(14);
    QLabel* const icon = label(IconCatalogue::glyph(look.symbol),
                               QStringLiteral("color: %1;").arg(look.iconColor.name()), card);
    icon->setFont(IconCatalogue::font(44));
    icon->setWordWrap(false);
    items->addWidget(icon);
    items->addWidget(label(
        look.title, QStringLiteral("font-weight: 600; font-size: 13pt; color: white;"), card));
    m_message = label({}, QStringLiteral("color: rgba(255, 255, 255, 217);"), card);
    items->addWidget(m_message);
    items->addSpacing(2);
    m_button = new QPushButton(card);
    m_button->setDefault(true);
    m_button->setStyleSheet(QStringLiteral("font-weight: 600; padding: 8px 18px;"));
    items->addWidget(m_button, 0, Qt::AlignHCenter);
    outer->addWidget(card, 0, Qt::AlignCenter);
    connect(m_button, &QPushButton::clicked, this, &OverlayCard::buttonClicked);
    // Cover the parent whatever its size.
    parent->installEventFilter(this);
    // The filter hears only of later resizes, so the current size is taken here. The parent must
    // not be null.
    setGeometry(parent->rect());
}

void OverlayCard::setMessage(const QString& message) {
    m_message->setText(message);
}

QString OverlayCard::message() const {
    return m_message->text();
}

// A disabled button sends no clicks, so buttonClicked stays silent until it is enabled again.
void OverlayCard::setButton(const QString& title, bool enabled) {
    m_button->setText(title);
    m_button->setEnabled(enabled);
}

void OverlayCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Alpha 153 of 255 is 60 percent black, which leaves the parent dimly visible.
    painter.fillRect(rect(), QColor(0, 0, 0, 153));
}

bool OverlayCard::eventFilter(QObject* watched, QEvent* event) {
    // Geometry is relative to the parent, whose rect starts at 0,0, so this covers it exactly.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is passed on, not consumed, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace pelicarte
