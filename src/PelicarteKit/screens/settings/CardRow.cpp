/*
 * Lays out one settings row from a symbol, a title over an optional explanation and an optional
 * control, with a single alignment value deciding whether the symbol and control sit at the top or
 * in the middle.
 */
#include "PelicarteKit/screens/settings/CardRow.h"

#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

CardRow::CardRow(const QString& title, const std::optional<QString>& subtitle,
                 const QString& systemImage, const QColor& iconTint, QWidget* trailing,
                 QWidget* parent)
    : QWidget(parent) {
    using SettingsStyle::TextStyle;
    setObjectName(QStringLiteral("cardRow"));
    // Centred without a subtitle; with one, everything lines up with the title's top.
    const Qt::Alignment align = subtitle ? Qt::AlignTop : Qt::AlignVCenter;
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* const icon = SettingsStyle::symbol(systemImage, iconTint,
                                             SettingsStyle::pixelSize(TextStyle::title3), this);
    auto* const iconColumn = new QWidget(this);
    // The fixed width lets symbols of different widths share one column, so the titles of stacked
    // rows start at the same place.
    iconColumn->setFixedWidth(28);
    auto* const iconLayout = new QHBoxLayout(iconColumn);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(icon, 0, Qt::AlignHCenter | align);
    iconColumn->setObjectName(QStringLiteral("cardRowIcon"));
    row->addWidget(iconColumn, 0, align);

    auto* const column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(SettingsStyle::label(title, TextStyle::callout, QFont::Medium,
                                           palette().color(QPalette::WindowText), this));
    if (subtitle)
        column->addWidget(SettingsStyle::label(*subtitle, TextStyle::caption, QFont::Normal,
                                               SettingsStyle::secondary(palette()), this, true));
    column->addStretch(1);
    // The stretch factor gives the text column the spare width, which pushes the control to the
    // trailing edge.
    row->addLayout(column, 1);
    row->addSpacing(12);
    // Adding the control to the layout makes it a child of this row, which then deletes it.
    if (trailing)
        row->addWidget(trailing, 0, align);
}

} // namespace pelicarte
