/*
 * Sets up a scrolling column whose last item is a stretch, which pushes the blocks added above it
 * to the top.
 */
#include "PelicarteKit/screens/settings/SettingsPage.h"

#include <QVBoxLayout>

namespace pelicarte {

SettingsPage::SettingsPage(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("settingsPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* const content = new QWidget(this);
    content->setObjectName(QStringLiteral("settingsPageContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
    m_column->addStretch(1);
    setWidget(content);
    // The page's own background, not the scroll area's base.
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns this property on.
    content->setAutoFillBackground(false);
}

void SettingsPage::add(QWidget* block) {
    // The stretch stays last: the first block goes in at index 0, the second at index 1.
    m_column->insertWidget(m_column->count() - 1, block);
}

} // namespace pelicarte
