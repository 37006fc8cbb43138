#pragma once

#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"

#include <QSet>
#include <QWidget>

class QScrollArea;

namespace pelicarte {

class AdaptiveCardGrid;
class GroupSessionsModel;
class ScrollBand;
class WaitingCard;

// The compact waiting cards of a card model's rows in the adaptive grid, made, moved, updated and
// deleted as the rows are, so a change of one session leaves the other cards (their drafts,
// focus and expansion) alone. A card comes on screen (appear(), which may ask the model for its
// summary) only once it first lies within one viewport of what the scroll area shows.
class WaitingCardGrid : public QWidget {
    Q_OBJECT

public:
    WaitingCardGrid(WaitingCardEnvironment environment, const GroupSessionsModel& model,
                    QScrollArea& scroll, QWidget* parent = nullptr);

    // The cards in row order.
    QList<WaitingCard*> cards() const;
    bool hasAppeared(const WaitingCard* card) const { return m_appeared.contains(card); }

protected:
    bool event(QEvent* event) override;

private:
    void followModel();
    void insertCards(int first, int last);
    void removeCards(int first, int last);
    void moveCard(int from, int to);
    void updateCards(int first, int last);
    void scheduleReveal();
    void revealInBand();

    WaitingCardEnvironment m_environment;
    const GroupSessionsModel& m_model;
    QScrollArea& m_scroll;
    AdaptiveCardGrid* m_grid;
    ScrollBand* m_band;
    // One per row, in row order.
    QList<WaitingCard*> m_cards;
    QSet<const WaitingCard*> m_appeared;
    bool m_revealPending = false;
};

} // namespace pelicarte
