/*
 * Lays out a small icon beside a wrapping caption; set replaces the icon, the text and their
 * shared colour together, so they stay matched.
 */
#include "PelicarteKit/servers/views/SymbolLabel.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>

namespace pelicarte {

SymbolLabel::SymbolLabel(const QString& objectName, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_text(new QLabel(this)) {
    setObjectName(objectName);
    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_symbol->setAlignment(Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont caption = m_text->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    m_text->setFont(caption);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
}

void SymbolLabel::set(const QString& symbol, const QString& text, const QColor& color) {
    m_symbolName = symbol;
    m_symbol->setPixmap(IconCatalogue::icon(symbol, color, 14).pixmap(14, 14));
    m_text->setText(text);
    // Starting from the label's current palette changes WindowText, the role a QLabel draws its
    // text in, and keeps the other roles.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    // The text sits in a child label, so the widget itself needs the name for assistive tools.
    setAccessibleName(text);
}

QString SymbolLabel::text() const {
    return m_text->text();
}

} // namespace pelicarte
