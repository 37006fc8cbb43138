#pragma once

#include "PelicarteKit/workspaces/TerminalRowCard.h"

#include "PelicarteCore/model/WorkspaceItem.h"

#include <QHash>
#include <QRect>
#include <QWidget>

namespace pelicarte {

// A workspace's terminals as a column of row cards, 8 points apart, as tall as all of them but
// with cards made only for the rows within a band the owner gives (what lies near the visible
// part); a card is kept by its item's id while its row stays in the band.
class TerminalRowList : public QWidget {
    Q_OBJECT

public:
    explicit TerminalRowList(const SessionLabels& labels, QWidget* parent = nullptr);

    void setItems(const QList<WorkspaceItem>& items);
    // The band in this widget's coordinates.
    void setBand(const QRect& band);
    // Reads every made card's label and activity again.
    void refreshCards();
    // The made cards, in row order.
    QList<TerminalRowCard*> cards() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A card asked to open its terminal here, or in a window of its own.
    void openRequested(const WorkspaceItem& item);
    void openInNewWindowRequested(const WorkspaceItem& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight() const;
    void fillBand();

    const SessionLabels& m_labels;
    QList<WorkspaceItem> m_items;
    QRect m_band;
    QHash<QUuid, TerminalRowCard*> m_cards;
    mutable int m_rowHeight = 0;
};

} // namespace pelicarte
