/*
 * Turns a session list into card widgets, reusing the card of a session that stays, and tells each
 * card once when it comes near the visible part of the scroll area. setSessions() reconciles the
 * cards by session id and hands them to the layout grid in list order. New sessions, layout
 * changes and resizes queue a check for the next event loop turn, whereas scrolling runs it at
 * once. m_appeared remembers which cards were told and must lose a card before that card is
 * deleted.
 */
#include "PelicarteKit/waiting/WaitingCardGrid.h"

#include "PelicarteKit/waiting/AdaptiveCardGrid.h"
#include "PelicarteKit/waiting/ScrollBand.h"
#include "PelicarteKit/waiting/WaitingCard.h"

#include <QEvent>
#include <QScrollArea>
#include <QTimer>

namespace pelicarte {

WaitingCardGrid::WaitingCardGrid(WaitingCardEnvironment environment, QScrollArea& scroll,
                                 QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_scroll(scroll),
      m_grid(new AdaptiveCardGrid(AdaptiveCardGrid::waitingMetrics, this)),
      m_band(new ScrollBand(scroll)) {
    setObjectName(QStringLiteral("waitingCardGrid"));
    connect(m_band, &ScrollBand::moved, this, &WaitingCardGrid::revealInBand);
}

void WaitingCardGrid::setSessions(const QList<SessionRef>& sessions) {
    QHash<QString, Entry> kept;
    QList<QWidget*> order;
    for (const SessionRef& ref : sessions) {
        const QString id = ref.id();
        // The first mention of an id wins; a second card for it would overwrite the entry and
        // leave the first card without an owner in the map.
        if (kept.contains(id))
            continue;
        std::optional<Entry> entry;
        if (const auto found = m_entries.find(id); found != m_entries.end()) {
            entry = *found;
            // Taken out of the old map, so that whatever is left there after the loop belongs to
            // sessions no longer listed.
            m_entries.erase(found);
        }
        const QString identity = ref.cardIdentity();
        if (entry && entry->identity != identity) {
            // Forget the pointer before deleting: a new card may be allocated at the same address
            // and would then count as having appeared.
            m_appeared.remove(entry->card);
            delete entry->card;
            entry.reset();
        }
        if (!entry) {
            entry = Entry{new WaitingCard(m_environment, ref, false, this), identity};
            entry->card->show();
        } else if (entry->card->ref() != ref) {
            entry->card->setRef(ref);
        }
        kept.insert(id, *entry);
        order.append(entry->card);
    }
    for (const Entry& gone : std::as_const(m_entries)) {
        m_appeared.remove(gone.card);
        delete gone.card;
    }
    m_entries = std::move(kept);
    m_grid->setWidgets(order);
    scheduleReveal();
}

QList<WaitingCard*> WaitingCardGrid::cards() const {
    QList<WaitingCard*> cards;
    // The cast relies on setSessions() being the one place that fills the grid, with WaitingCards
    // only.
    for (QWidget* const widget : m_grid->widgets())
        cards.append(static_cast<WaitingCard*>(widget));
    return cards;
}

// Cards move when the grid lays out again (another width, cards above that grew or went).
bool WaitingCardGrid::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        scheduleReveal();
    return handled;
}

void WaitingCardGrid::scheduleReveal() {
    if (std::exchange(m_revealPending, true))
        return;
    // Waits one turn so that several triggers share one check and pending layout work has a chance
    // to settle the card positions first.
    QTimer::singleShot(0, this, [this] {
        m_revealPending = false;
        revealInBand();
    });
}

void WaitingCardGrid::revealInBand() {
    const QWidget* const content = m_scroll.widget();
    // A hidden grid marks nothing, so its cards can still appear at a later check.
    if (!isVisible() || !content)
        return;
    const QRect band = m_band->band();
    for (WaitingCard* const card : cards()) {
        if (m_appeared.contains(card))
            continue;
        // The card's frame is mapped into the scrolled content's coordinates for the comparison
        // with the band; mapTo() requires the content to be an ancestor of the card.
        const QRect frame(card->mapTo(content, QPoint(0, 0)), card->size());
        if (!frame.intersects(band))
            continue;
        m_appeared.insert(card);
        card->appear();
    }
}

} // namespace pelicarte
