#pragma once

#include "PelicarteKit/screens/find/FindSessionSearch.h"

#include <QWidget>

class QLabel;

namespace pelicarte {

class StatusDot;

// One row of the find list: the "press n" badge for the first nine rows (an empty box of the same
// size after them), then an open session's status, label and socket, or a past conversation's
// title, agent and age, over the second line it is given. A click reports the modifiers held.
class FindResultRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int badgeWidth = 54;
    static constexpr int badgeHeight = 22;

    FindResultRow(int index, const FindSessionSearch::UnifiedResult& item, const QString& title,
                  const QString& secondLine, QWidget* parent = nullptr);

    const FindSessionSearch::UnifiedResult& item() const { return m_item; }
    // "press 1" to "press 9", empty from the tenth row on.
    static QString badgeText(int index);
    QString secondLine() const;
    // The row's place in the list changed: its badge follows.
    void setIndex(int index);
    // The result changed in its status or match class alone: the row keeps its widgets.
    void setItem(const FindSessionSearch::UnifiedResult& item);

Q_SIGNALS:
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* numberBadge(int index);
    QWidget* openRowBody(const FindSessionSearch::FindResult& result, const QString& title,
                         const QString& secondLine);
    QWidget* detachedRowBody(const DetachedConversationRef& ref, const QString& title,
                             const QString& secondLine);
    QWidget* textColumn(QWidget* firstLine, const QString& secondLine);

    FindSessionSearch::UnifiedResult m_item;
    QLabel* m_badge = nullptr;
    StatusDot* m_statusDot = nullptr;
    QLabel* m_secondLine = nullptr;
};

} // namespace pelicarte
