/*
 * Lays out a centred symbol, headline and hint for a view with nothing to show. The headline is
 * fixed at construction, while the hint starts empty and can be replaced later.
 */
#include "PelicarteKit/screens/waiting/NothingHereView.h"

#include "PelicarteKit/screens/waiting/SymbolGlyph.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

NothingHereView::NothingHereView(Look look, const QString& headline, QWidget* parent)
    : QWidget(parent), m_headline(new QLabel(headline, this)), m_hint(new QLabel(this)) {
    setObjectName(QStringLiteral("emptyState"));
    QColor ink = look.color.isValid() ? look.color : palette().color(QPalette::PlaceholderText);
    // The opacity multiplies the colour's own alpha instead of replacing it: alpha 0.5 with
    // opacity 0.5 draws at 0.25.
    ink.setAlphaF(ink.alphaF() * look.opacity);
    auto* const symbol = new SymbolGlyph(look.symbol, 40, ink, this);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    QFont headlineFont = font();
    headlineFont.setBold(true);
    m_headline->setFont(headlineFont);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(32, 0, 32, 0);
    // The cast gives the braced list a single element type, without which the loop would not
    // compile. Plain text keeps markup in a headline or hint from being interpreted.
    for (QLabel* const label : {static_cast<QLabel*>(symbol), m_headline, m_hint}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 48, 0, 48);
    layout->setSpacing(look.lineSpacing);
    // Given more height than it needs, the column stays together in the middle.
    layout->addStretch(1);
    layout->addWidget(symbol);
    layout->addWidget(m_headline);
    layout->addWidget(m_hint);
    layout->addStretch(1);
}

void NothingHereView::setHint(const QString& hint) {
    if (m_hint->text() != hint)
        m_hint->setText(hint);
}

QString NothingHereView::headline() const {
    return m_headline->text();
}

QString NothingHereView::hint() const {
    return m_hint->text();
}

} // namespace pelicarte
