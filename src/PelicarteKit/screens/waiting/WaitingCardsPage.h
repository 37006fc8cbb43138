#pragma once

#include "PelicarteKit/screens/waiting/NothingHereView.h"
#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"

#include <QScrollArea>

namespace pelicarte {

class GroupSessionsModel;
class ViewHeader;
class WaitingCardGrid;

// A scrolling column of waiting cards: the stale-snapshot banner, a header, then the grid of a
// card model's cards, or an empty state while the model has no rows.
class WaitingCardsPage : public QScrollArea {
    Q_OBJECT

public:
    WaitingCardsPage(WaitingCardEnvironment environment, const GroupSessionsModel& model,
                     NothingHereView::Look emptyLook, const QString& emptyHeadline,
                     QWidget* parent = nullptr);

    // The hint shows in the empty state only while the model has no rows.
    void show(const QString& title, const QString& subtitle, const QString& emptyHint);

    ViewHeader& header() const { return *m_header; }
    WaitingCardGrid& grid() const { return *m_grid; }
    NothingHereView& emptyState() const { return *m_empty; }

private:
    const GroupSessionsModel& m_model;
    ViewHeader* m_header;
    WaitingCardGrid* m_grid;
    NothingHereView* m_empty;
};

} // namespace pelicarte
