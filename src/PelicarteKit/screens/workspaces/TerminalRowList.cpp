/*
 * Keeps a list of card slots in step with the model's rows and fills only the slots near the
 * visible band. Row signals change the slots at once, leaving new ones null; when the model emits
 * synced, placeRows sets the full height and fillBand makes, positions or deletes cards. A new
 * band or a resize runs fillBand alone. Card signals are passed on with the card's item.
 */
#include "PelicarteKit/screens/workspaces/TerminalRowList.h"

#include "PelicarteKit/screens/workspaces/WorkspaceItemsModel.h"

#include <algorithm>

namespace pelicarte {

namespace {
constexpr int rowListSpacing = 8;
}

TerminalRowList::TerminalRowList(const WorkspaceItemsModel& model,
                                 const SessionLabelsReading& labels, QWidget* parent)
    : QWidget(parent), m_model(model), m_labels(labels) {
    setObjectName(QStringLiteral("terminalRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                moveRow(from, to);
            });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                rereadRows(top.row(), bottom.row());
            });
    connect(&m_model, &WorkspaceItemsModel::synced, this, &TerminalRowList::placeRows);
    // Rows already in the model sent no signal to this list, so they are taken over here; an empty
    // model gives a last row of -1 and no slot.
    insertRows(0, m_model.rowCount() - 1);
    placeRows();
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
    const int rows = int(m_cards.size());
    const int height = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * rowListSpacing;
    return {0, height};
}

void TerminalRowList::insertRows(int first, int last) {
    for (int row = first; row <= last; ++row)
        m_cards.insert(row, nullptr);
}

void TerminalRowList::removeRows(int first, int last) {
    // Going from the last row down keeps the lower indices valid; deleting a null slot does
    // nothing.
    for (int row = last; row >= first; --row)
        delete m_cards.takeAt(row);
}

// The model moves one row up at a time.
void TerminalRowList::moveRow(int from, int to) {
    // For a move up, the signal's destination row is also the final index, which is what
    // QList::move takes.
    m_cards.move(from, to);
}

void TerminalRowList::rereadRows(int first, int last) {
    for (int row = first; row <= last; ++row)
        if (TerminalRowCard* const card = m_cards[row])
            card->setItem(m_model.items().at(row));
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

void TerminalRowList::placeRows() {
    setFixedHeight(sizeHint().height());
    // Called even though a new height brings a resize: when the height stays the same no resize
    // event comes, and new slots would stay empty.
    fillBand();
}

void TerminalRowList::fillBand() {
    // A row and the gap below it make one pitch. With rows of 60 the pitch is 68, so a band from
    // 100 to 400 covers rows 1 (100 / 68) to 5 (400 / 68).
    const int pitch = rowHeight() + rowListSpacing;
    const int first = std::max(0, m_band.top() / pitch);
    const int last = std::min(int(m_cards.size()) - 1, m_band.bottom() / pitch);
    QList<TerminalRowCard*> order;
    for (int row = 0; row < m_cards.size(); ++row) {
        TerminalRowCard*& card = m_cards[row];
        if (row < first || row > last) {
            delete std::exchange(card, nullptr);
            continue;
        }
        if (!card)
            card = makeCard(m_model.items().at(row));
        card->setGeometry(0, row * pitch, width(), rowHeight());
        order.append(card);
    }
    // Tab walks the rows in their order, whenever each card was made.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

TerminalRowCard* TerminalRowList::makeCard(const WorkspaceItem& item) {
    auto* const card = new TerminalRowCard(item, m_labels, SystemClock::shared(), this);
    // The item is read when the signal comes, so one set later by setItem is the one passed on.
    connect(card, &TerminalRowCard::openRequested, this,
            [this, card] { Q_EMIT openRequested(card->item()); });
    connect(card, &TerminalRowCard::openInNewWindowRequested, this,
            [this, card] { Q_EMIT openInNewWindowRequested(card->item()); });
    // A child added to a parent already on screen stays hidden until it is shown.
    card->show();
    return card;
}

QList<TerminalRowCard*> TerminalRowList::cards() const {
    QList<TerminalRowCard*> made = m_cards;
    made.removeAll(nullptr);
    return made;
}

} // namespace pelicarte
