#include "PelicarteKit/workspaces/TerminalRowList.h"

#include <algorithm>

namespace pelicarte {

namespace {
constexpr int rowListSpacing = 8;
}

TerminalRowList::TerminalRowList(const SessionLabels& labels, QWidget* parent)
    : QWidget(parent), m_labels(labels) {
    setObjectName(QStringLiteral("terminalRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int TerminalRowList::rowHeight() const {
    if (m_rowHeight == 0) {
        // Every card has the same height: measure one of the font's.
        TerminalRowCard probe(WorkspaceItem{}, m_labels);
        m_rowHeight = probe.sizeHint().height();
    }
    return m_rowHeight;
}

QSize TerminalRowList::sizeHint() const {
    const int rows = int(m_items.size());
    const int height = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * rowListSpacing;
    return {0, height};
}

void TerminalRowList::setItems(const QList<WorkspaceItem>& items) {
    if (items == m_items)
        return;
    m_items = items;
    setFixedHeight(sizeHint().height());
    fillBand();
}

void TerminalRowList::setBand(const QRect& band) {
    if (band == m_band)
        return;
    m_band = band;
    fillBand();
}

void TerminalRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fillBand();
}

void TerminalRowList::fillBand() {
    const int pitch = rowHeight() + rowListSpacing;
    const int first = std::max(0, m_band.top() / pitch);
    const int last = std::min(int(m_items.size()) - 1, m_band.bottom() / pitch);
    QHash<QUuid, TerminalRowCard*> kept;
    QList<TerminalRowCard*> order;
    for (int index = first; index <= last; ++index) {
        const WorkspaceItem& item = m_items[index];
        TerminalRowCard* card = m_cards.take(item.id);
        if (card && card->item() != item) {
            delete card;
            card = nullptr;
        }
        if (!card) {
            card = new TerminalRowCard(item, m_labels, {}, this);
            connect(card, &TerminalRowCard::openRequested, this,
                    [this, item] { Q_EMIT openRequested(item); });
            connect(card, &TerminalRowCard::openInNewWindowRequested, this,
                    [this, item] { Q_EMIT openInNewWindowRequested(item); });
            card->show();
        }
        card->setGeometry(0, index * pitch, width(), rowHeight());
        kept.insert(item.id, card);
        order.append(card);
    }
    qDeleteAll(m_cards);
    m_cards = std::move(kept);
    // Tab walks the rows in their order, whenever each card was made.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TerminalRowList::refreshCards() {
    for (TerminalRowCard* const card : std::as_const(m_cards))
        card->refresh();
}

QList<TerminalRowCard*> TerminalRowList::cards() const {
    QList<TerminalRowCard*> cards = m_cards.values();
    std::sort(cards.begin(), cards.end(),
              [](const TerminalRowCard* a, const TerminalRowCard* b) { return a->y() < b->y(); });
    return cards;
}

} // namespace pelicarte
