#include "PelicarteKit/screens/sessions/ConnectionNoticeFrame.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/WrappedLines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelicarte {

ConnectionNoticeFrame::ConnectionNoticeFrame(const QColor& tint, qreal opacity, QWidget* parent)
    : QFrame(parent), m_tint(tint), m_opacity(opacity), m_stack(new QVBoxLayout(this)) {
    // At least as tall as its wrapped texts at its width; no alignment on the stack, which would
    // lay it out at its size hint rather than the notice's width. Buttons keep to the leading
    // edge by their fixed size.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_stack->setContentsMargins(12, 10, 12, 10);
    m_stack->setSpacing(6);
}

void ConnectionNoticeFrame::addHeadline(const QString& symbolName, const QString& text) {
    auto* const line = new QHBoxLayout;
    line->setSpacing(8);
    auto* const symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setProperty("symbolName", symbolName);
    symbol->setPixmap(IconCatalogue::icon(symbolName, m_tint, 18).pixmap(18, 18));
    auto* const label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("headline"));
    WrappedLines::keepWhole(*label);
    QFont headline = label->font();
    headline.setWeight(QFont::DemiBold);
    label->setFont(headline);
    line->addWidget(symbol, 0, Qt::AlignTop);
    line->addWidget(label, 1);
    m_stack->addLayout(line);
}

void ConnectionNoticeFrame::addSecondaryText(const QString& text) {
    auto* const label = new QLabel(text, this);
    WrappedLines::keepWhole(*label);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText).darker(130));
    label->setPalette(colours);
    m_stack->addWidget(label);
}

void ConnectionNoticeFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    fill.setAlphaF(m_opacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill);
}

} // namespace pelicarte
