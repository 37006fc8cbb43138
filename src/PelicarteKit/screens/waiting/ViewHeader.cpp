/*
 * Stacks a large bold title over a smaller, wrapping subtitle, both sized relative to the widget's
 * font at construction. The texts start empty and arrive together through one setter, which leaves
 * an unchanged label alone.
 */
#include "PelicarteKit/screens/waiting/ViewHeader.h"

#include "PelicarteKit/screens/waiting/SymbolGlyph.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

ViewHeader::ViewHeader(int lineSpacing, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(this)), m_subtitle(new QLabel(this)) {
    setObjectName(QStringLiteral("viewHeader"));
    m_title->setFont(SymbolGlyph::scaledFont(font(), 1.55, QFont::Bold));
    m_title->setObjectName(QStringLiteral("headerTitle"));
    m_subtitle->setFont(SymbolGlyph::scaledFont(font(), 0.92));
    m_subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    m_subtitle->setWordWrap(true);
    // A label left on its automatic format would render a name that looks like markup as rich
    // text.
    for (QLabel* const label : {m_title, m_subtitle})
        label->setTextFormat(Qt::PlainText);
    auto* const layout = new QVBoxLayout(this);
    // No margins of its own, so the header lines up with whatever the surrounding layout places
    // beside it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(lineSpacing);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

void ViewHeader::setTexts(const QString& title, const QString& subtitle) {
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_subtitle->text() != subtitle)
        m_subtitle->setText(subtitle);
}

QString ViewHeader::title() const {
    return m_title->text();
}

QString ViewHeader::subtitle() const {
    return m_subtitle->text();
}

} // namespace pelicarte
