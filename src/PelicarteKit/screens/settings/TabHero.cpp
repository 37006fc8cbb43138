/*
 * Builds a fixed heading from a painted icon tile on the left and a title over a subtitle on the
 * right. Everything is set in the constructor and no pointer is kept, so a different text, icon or
 * tint needs a new TabHero.
 */
#include "PelicarteKit/screens/settings/TabHero.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The 52-point tile: the tint at 15 % behind the symbol at 26 points.
class TabHeroTile : public QWidget {
public:
    TabHeroTile(QString systemImage, QColor tint, QWidget* parent)
        : QWidget(parent), m_systemImage(std::move(systemImage)), m_tint(tint) {
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(tile, SettingsStyle::withOpacity(m_tint, 0.15));
        // Centres the symbol: (52 - 26) / 2 leaves 13 on each side.
        const QRectF glyph((width() - 26) / 2.0, (height() - 26) / 2.0, 26, 26);
        IconCatalogue::paint(painter, glyph, m_systemImage, m_tint);
    }

private:
    QString m_systemImage;
    QColor m_tint;
};

} // namespace

TabHero::TabHero(const QString& title, const QString& subtitle, const QString& systemImage,
                 const QColor& tint, QWidget* parent)
    : QWidget(parent) {
    using SettingsStyle::TextStyle;
    setObjectName(QStringLiteral("tabHero"));
    auto* const row = new QHBoxLayout(this);
    // The 12 at the bottom is the header's own gap to whatever follows it on the page.
    row->setContentsMargins(0, 0, 0, 12);
    row->setSpacing(14);
    row->addWidget(new TabHeroTile(systemImage, tint, this), 0, Qt::AlignVCenter);

    auto* const column = new QVBoxLayout;
    column->setSpacing(2);
    // The text colours are read from the palette here, once, while the tile paints from its stored
    // tint at each repaint.
    column->addWidget(SettingsStyle::label(title, TextStyle::title2, QFont::DemiBold,
                                           palette().color(QPalette::WindowText), this));
    auto* const subtitleLabel =
        SettingsStyle::label(subtitle, TextStyle::callout, QFont::Normal,
                             SettingsStyle::secondary(palette()), this, true);
    subtitleLabel->setObjectName(QStringLiteral("tabHeroSubtitle"));
    column->addWidget(subtitleLabel);
    // The stretch of 1 gives the text all the width that the tile and the gap leave.
    row->addLayout(column, 1);
}

} // namespace pelicarte
