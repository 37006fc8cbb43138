/*
 * Centres a bold heading over a wrapped line of detail, and gives the same two texts to assistive
 * technology as the frame's name and description.
 */
#include "PelicarteKit/mainwindow/PlaceholderView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelicarte {

PlaceholderView::PlaceholderView(const QString& title, const QString& detail, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("placeholder"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    auto* const heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    // Scales from the label's own font, so the heading follows the user's font size: 10 pt becomes
    // 13 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    auto* const line = new QLabel(detail, this);
    line->setWordWrap(true);
    // A palette role rather than a fixed colour, so the muted text follows theme changes.
    line->setForegroundRole(QPalette::PlaceholderText);
    auto* const layout = new QVBoxLayout(this);
    // This stretch and the equal one after the labels share the spare height and keep the pair in
    // the vertical middle.
    layout->addStretch();
    heading->setAlignment(Qt::AlignCenter);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addStretch();
}

} // namespace pelicarte
