#pragma once

#include "PelicarteKit/directory/SessionRef.h"
#include "PelicarteKit/waiting/NothingHereView.h"
#include "PelicarteKit/waiting/WaitingCardEnvironment.h"

#include <QScrollArea>

namespace pelicarte {

class ViewHeader;
class WaitingCardGrid;

// A scrolling column of waiting cards: the stale-snapshot banner, a header, then the grid of
// cards, or an empty state while no session is listed.
class WaitingCardsPage : public QScrollArea {
    Q_OBJECT

public:
    WaitingCardsPage(WaitingCardEnvironment environment, NothingHereView::Look emptyLook,
                     const QString& emptyHeadline, QWidget* parent = nullptr);

    // The hint shows in the empty state only while sessions is empty.
    void show(const QString& title, const QString& subtitle, const QList<SessionRef>& sessions,
              const QString& emptyHint);

    ViewHeader& header() const { return *m_header; }
    WaitingCardGrid& grid() const { return *m_grid; }
    NothingHereView& emptyState() const { return *m_empty; }

private:
    ViewHeader* m_header;
    WaitingCardGrid* m_grid;
    NothingHereView* m_empty;
};

} // namespace pelicarte
