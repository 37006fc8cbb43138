#pragma once

#include "PelicarteKit/screens/workspaces/TerminalRowCard.h"

#include "PelicarteCore/model/WorkspaceItem.h"

#include <QList>
#include <QRect>
#include <QWidget>

namespace pelicarte {

class WorkspaceItemsModel;

// A workspace's terminals as a column of row cards, 8 points apart, as tall as all of them but
// with cards made only for the rows within a band the owner gives (what lies near the visible
// part). The rows follow the items model: a card keeps to its item's row as rows come, go and
// move, and reads its item again only when that row changes; the cards are placed once the
// model's rows are in step.
class TerminalRowList : public QWidget {
    Q_OBJECT

public:
    TerminalRowList(const WorkspaceItemsModel& model, const SessionLabelsReading& labels,
                    QWidget* parent = nullptr);

    // The band in this widget's coordinates.
    void setBand(const QRect& band);
    // The made cards, in row order.
    QList<TerminalRowCard*> cards() const;
    const WorkspaceItemsModel& model() const { return m_model; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // A card asked to open its terminal here, or in a window of its own.
    void openRequested(const WorkspaceItem& item);
    void openInNewWindowRequested(const WorkspaceItem& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight() const;
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRow(int from, int to);
    void rereadRows(int first, int last);
    void placeRows();
    void fillBand();
    TerminalRowCard* makeCard(const WorkspaceItem& item);

    const WorkspaceItemsModel& m_model;
    const SessionLabelsReading& m_labels;
    QRect m_band;
    // One slot per model row, the card where one is made.
    QList<TerminalRowCard*> m_cards;
    mutable int m_rowHeight = 0;
};

} // namespace pelicarte
