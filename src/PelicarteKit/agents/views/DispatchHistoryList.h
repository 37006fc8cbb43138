#pragma once

#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"

#include <QList>
#include <QScrollArea>

class QVBoxLayout;

namespace pelicarte {

class DispatchHistoryRow;

// The Dispatch history as a vertical list of rows, newest first. Rows are made only as they
// come near the visible part: a list of fifty costs a screenful of rows until it is scrolled.
class DispatchHistoryList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 8;

    explicit DispatchHistoryList(QWidget* parent = nullptr);

    void setEntries(QList<DispatchHistoryEntry> entries);
    // The rows made so far, in the list's order.
    const QList<DispatchHistoryRow*>& rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes rows until they reach one viewport's height below the visible part.
    void makeRowsIntoView();
    int madeHeight(int width) const;

    QList<DispatchHistoryEntry> m_entries;
    QList<DispatchHistoryRow*> m_rows;
    QVBoxLayout* m_layout;
};

} // namespace pelicarte
