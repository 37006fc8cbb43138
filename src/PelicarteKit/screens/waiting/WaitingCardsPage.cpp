/*
 * Builds one scrolling column from a banner, a header, a card grid and an empty state, and shows
 * either the grid or the empty state. The constructor creates the parts once and hands them to the
 * scrolled content widget; after that show() changes only texts and visibility. The model is held
 * by reference, so it must outlive the page. Nothing here listens to the model, so the owner calls
 * show() again whenever the rows change.
 */
#include "PelicarteKit/screens/waiting/WaitingCardsPage.h"

#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/screens/waiting/ViewHeader.h"
#include "PelicarteKit/screens/waiting/WaitingCardGrid.h"
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"
#include "PelicarteKit/ui/FleetStaleBanner.h"

#include <QVBoxLayout>

namespace pelicarte {

WaitingCardsPage::WaitingCardsPage(WaitingCardEnvironment environment,
                                   const GroupSessionsModel& model, NothingHereView::Look emptyLook,
                                   const QString& emptyHeadline, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_header(new ViewHeader(2)),
      m_grid(new WaitingCardGrid(environment, model, *this)),
      m_empty(new NothingHereView(std::move(emptyLook), emptyHeadline)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* const content = new QWidget(this);
    content->setObjectName(QStringLiteral("waitingCardsContent"));
    auto* const column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(
        new FleetStaleBanner(environment.staleSnapshots.get().staleSnapshotSince(), content));
    // The content widget becomes the Qt parent of all three, so it lays them out and deletes them.
    for (QWidget* const part : {static_cast<QWidget*>(m_header), static_cast<QWidget*>(m_grid),
                                static_cast<QWidget*>(m_empty)}) {
        part->setParent(content);
        column->addWidget(part);
    }
    // The stretch takes the spare height, which keeps a short column at the top.
    column->addStretch(1);
    setWidget(content);
}

void WaitingCardsPage::show(const QString& title, const QString& subtitle,
                            const QString& emptyHint) {
    // The rows alone decide which part shows; a hint passed while there are rows stays hidden.
    const bool empty = m_model.rowCount() == 0;
    m_header->setTexts(title, subtitle);
    m_empty->setHint(emptyHint);
    m_empty->setVisible(empty);
    m_grid->setVisible(!empty);
}

} // namespace pelicarte
