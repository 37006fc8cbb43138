/*
 * Stacks the widgets it is given in a padded column and paints its own rounded background and
 * outline in place of the frame's drawing.
 */
#include "PelicarteKit/screens/settings/SettingsCard.h"

#include "PelicarteKit/ui/SettingsStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelicarte {

SettingsCard::SettingsCard(QWidget* parent) : QFrame(parent), m_content(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("settingsCard"));
    m_content->setContentsMargins(16, 16, 16, 16);
    m_content->setSpacing(12);
    m_content->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

SettingsCard::SettingsCard(const QList<QWidget*>& content, QWidget* parent) : SettingsCard(parent) {
    // Adding a child to the layout reparents it to the card, which then deletes it, whatever
    // parent it was built with.
    for (QWidget* const child : content)
        m_content->addWidget(child);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half of the 0.5 pen falls outside the path, so the 0.25 inset keeps the outline within the
    // widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
    painter.fillPath(card, palette().color(QPalette::Base));
    painter.setPen(QPen(SettingsStyle::secondary(palette(), 0.15), 0.5));
    painter.drawPath(card);
}

} // namespace pelicarte
