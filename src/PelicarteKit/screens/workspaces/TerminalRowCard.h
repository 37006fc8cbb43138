#pragma once

#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/model/WorkspaceItem.h"

#include <QAbstractButton>

class QLabel;

namespace pelicarte {

class ElidingLabel;
class SessionLabelsReading;

// One terminal of a workspace's list: a card whose whole rectangle is one button. A click opens
// the terminal here; with Ctrl held, or from its menu, in a window of its own.
class TerminalRowCard : public QAbstractButton {
    Q_OBJECT

public:
    TerminalRowCard(WorkspaceItem item, const SessionLabelsReading& labels,
                    const Clock& clock = SystemClock::shared(), QWidget* parent = nullptr);

    const WorkspaceItem& item() const { return m_item; }
    // Takes the item as it is now and reads the label and the last activity again.
    void setItem(WorkspaceItem item);
    // The relative time, empty while the model knows no activity.
    QString lastActiveText() const;
    // The card's menu, in its order; the caller owns it.
    QMenu* contextMenu();
    // What a click with these modifiers does.
    void activate(Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void openRequested();
    void openInNewWindowRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    WorkspaceItem m_item;
    const SessionLabelsReading& m_labels;
    const Clock& m_clock;
    ElidingLabel* m_label;
    QLabel* m_sessionName;
    QLabel* m_lastActive;
    Qt::KeyboardModifiers m_clickModifiers;
};

} // namespace pelicarte
