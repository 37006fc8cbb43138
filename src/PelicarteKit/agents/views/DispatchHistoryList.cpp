/*
 * Turns history entries into row widgets on demand: scrolling, resizing and new entries all end in
 * the same step, which adds rows until enough height is filled. The rows stand for the first
 * entries one to one, so their count is also the index of the next entry to show.
 */
#include "PelicarteKit/agents/views/DispatchHistoryList.h"

#include "PelicarteKit/agents/views/DispatchHistoryRow.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

int historyRowHeight(const DispatchHistoryRow& row, int width) {
    const int height = row.heightForWidth(width);
    // A negative value means the row has no height for width, so the size hint stands in.
    return height >= 0 ? height : row.sizeHint().height();
}

} // namespace

DispatchHistoryList::DispatchHistoryList(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* const content = new QWidget(this);
    content->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(rowSpacing);
    m_layout->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DispatchHistoryList::makeRowsIntoView);
}

void DispatchHistoryList::setEntries(QList<DispatchHistoryEntry> entries) {
    m_entries = std::move(entries);
    for (DispatchHistoryRow* row : std::as_const(m_rows))
        delete row;
    // Emptied before rows are made again, since its size picks the next entry.
    m_rows.clear();
    makeRowsIntoView();
}

void DispatchHistoryList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    makeRowsIntoView();
}

void DispatchHistoryList::makeRowsIntoView() {
    const int width = viewport()->width();
    const int reach = verticalScrollBar()->value() + 2 * viewport()->height();
    int made = madeHeight(width);
    // With a 400 pixel viewport at the top, reach is 800; rows of 52 plus 8 spacing stop at 14, as
    // 13 make only 780.
    while (m_rows.size() < m_entries.size() && made < reach) {
        auto* const row = new DispatchHistoryRow(m_entries.at(m_rows.size()), widget());
        // Goes in before the closing stretch, which keeps a short list at the top.
        m_layout->insertWidget(int(m_rows.size()), row);
        m_rows.append(row);
        made += historyRowHeight(*row, width) + rowSpacing;
    }
}

// Measured afresh on each call, because a new width can rewrap rows made earlier.
int DispatchHistoryList::madeHeight(int width) const {
    int height = 0;
    for (const DispatchHistoryRow* row : m_rows)
        height += historyRowHeight(*row, width) + rowSpacing;
    return height;
}

} // namespace pelicarte
