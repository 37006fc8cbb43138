#pragma once

#include "PelicarteKit/directory/SessionRef.h"
#include "PelicarteKit/waiting/WaitingCardEnvironment.h"

#include <QHash>
#include <QSet>
#include <QWidget>

class QScrollArea;

namespace pelicarte {

class AdaptiveCardGrid;
class ScrollBand;
class WaitingCard;

// The compact waiting cards of a list of sessions in the adaptive grid, one per session id; a
// session whose cardIdentity changed (recreated under its name) gets a new card. A card comes
// on screen (appear(), which may ask the model for its summary) only once it first lies within
// one viewport of what the scroll area shows.
class WaitingCardGrid : public QWidget {
    Q_OBJECT

public:
    WaitingCardGrid(WaitingCardEnvironment environment, QScrollArea& scroll,
                    QWidget* parent = nullptr);

    void setSessions(const QList<SessionRef>& sessions);
    // The cards in list order.
    QList<WaitingCard*> cards() const;
    bool hasAppeared(const WaitingCard* card) const { return m_appeared.contains(card); }

protected:
    bool event(QEvent* event) override;

private:
    struct Entry {
        WaitingCard* card;
        QString identity;
    };

    void scheduleReveal();
    void revealInBand();

    WaitingCardEnvironment m_environment;
    QScrollArea& m_scroll;
    AdaptiveCardGrid* m_grid;
    ScrollBand* m_band;
    QHash<QString, Entry> m_entries;
    QSet<const WaitingCard*> m_appeared;
    bool m_revealPending = false;
};

} // namespace pelicarte
