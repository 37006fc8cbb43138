/*
 * Keeps one compact card per model row by mirroring the model's row signals into m_cards and the
 * adaptive grid, which must stay in the same order because updates, moves and removals address
 * cards by row. Insertions, removals, moves and layout changes ask for a deferred reveal pass,
 * while the band's moved signal runs that pass at once. The pass calls appear() on a card the
 * first time it meets the band, and m_appeared remembers it.
 */
#include "PelicarteKit/screens/waiting/WaitingCardGrid.h"

#include "PelicarteKit/screens/waiting/AdaptiveCardGrid.h"
#include "PelicarteKit/screens/waiting/ScrollBand.h"
#include "PelicarteKit/screens/waiting/WaitingCard.h"
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"

#include <QEvent>
#include <QScrollArea>
#include <QTimer>

namespace pelicarte {

WaitingCardGrid::WaitingCardGrid(WaitingCardEnvironment environment,
                                 const GroupSessionsModel& model, QScrollArea& scroll,
                                 QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_model(model), m_scroll(scroll),
      m_grid(new AdaptiveCardGrid(AdaptiveCardGrid::waitingMetrics, this)),
      m_band(new ScrollBand(scroll)) {
    setObjectName(QStringLiteral("waitingCardGrid"));
    connect(m_band, &ScrollBand::moved, this, &WaitingCardGrid::revealInBand);
    // Rows already in the model emit no rowsInserted, so they are added by hand below.
    followModel();
    if (m_model.rowCount() > 0)
        insertCards(0, m_model.rowCount() - 1);
}

void WaitingCardGrid::followModel() {
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertCards(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeCards(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                // before counts rows as they stood ahead of the move. Going up, each row lands one
                // place further on; going down, the first row is taken each time as the rest shift
                // up. Moving rows 0 and 1 of A B C D before 3 gives B C A D, then C A B D.
                for (int row = first; row <= last; ++row)
                    before < first ? moveCard(row, before++) : moveCard(first, before - 1);
            });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                updateCards(top.row(), bottom.row());
            });
}

void WaitingCardGrid::insertCards(int first, int last) {
    for (int row = first; row <= last; ++row) {
        auto* const card = new WaitingCard(m_environment, m_model.ref(row), false, this);
        m_cards.insert(row, card);
        m_grid->insertWidget(row, card);
        card->show();
    }
    scheduleReveal();
}

void WaitingCardGrid::removeCards(int first, int last) {
    // Going backwards keeps the remaining row numbers valid.
    for (int row = last; row >= first; --row) {
        WaitingCard* const card = m_cards.takeAt(row);
        // The set holds bare pointers, so a later card at the same address would otherwise count
        // as already revealed.
        m_appeared.remove(card);
        delete card;
    }
    scheduleReveal();
}

void WaitingCardGrid::moveCard(int from, int to) {
    m_cards.move(from, to);
    m_grid->moveWidget(from, to);
    scheduleReveal();
}

void WaitingCardGrid::updateCards(int first, int last) {
    for (int row = first; row <= last; ++row)
        m_cards[row]->setRef(m_model.ref(row));
}

QList<WaitingCard*> WaitingCardGrid::cards() const {
    return m_cards;
}

// Cards move when the grid lays out again (another width, cards above that grew or went).
bool WaitingCardGrid::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        scheduleReveal();
    return handled;
}

void WaitingCardGrid::scheduleReveal() {
    // Several requests before the timer fires share one pass.
    if (std::exchange(m_revealPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_revealPending = false;
        revealInBand();
    });
}

void WaitingCardGrid::revealInBand() {
    const QWidget* const content = m_scroll.widget();
    if (!isVisible() || !content)
        return;
    const QRect band = m_band->band();
    for (WaitingCard* const card : cards()) {
        if (m_appeared.contains(card))
            continue;
        const QRect frame(card->mapTo(content, QPoint(0, 0)), card->size());
        if (!frame.intersects(band))
            continue;
        // Marked first so that a pass started from within appear() skips this card.
        m_appeared.insert(card);
        card->appear();
    }
}

} // namespace pelicarte
