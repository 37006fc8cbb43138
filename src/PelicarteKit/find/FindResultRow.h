#pragma once

#include "PelicarteKit/find/FindSessionSearch.h"

#include <QWidget>

class QLabel;

namespace pelicarte {

class SavedServers;

// One row of the find list: the "press n" badge for the first nine rows (an empty box of the same
// size after them), then an open session's status, label and socket, or a past conversation's
// title, agent, age and blurb. A click reports the modifiers held.
class FindResultRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int badgeWidth = 54;
    static constexpr int badgeHeight = 22;

    FindResultRow(const SavedServers& savedServers, int index,
                  const FindSessionSearch::UnifiedResult& item, const QString& debouncedQuery,
                  QWidget* parent = nullptr);

    const FindSessionSearch::UnifiedResult& item() const { return m_item; }
    // "press 1" to "press 9", empty from the tenth row on.
    static QString badgeText(int index);
    QString secondLine() const;

Q_SIGNALS:
    void clicked(Qt::KeyboardModifiers modifiers);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* numberBadge(int index);
    QWidget* openRowBody(const FindSessionSearch::FindResult& result);
    QWidget* detachedRowBody(const SavedServers& savedServers, const DetachedConversationRef& ref,
                             const QString& debouncedQuery);
    QWidget* textColumn(QWidget* firstLine, const QString& secondLine);

    FindSessionSearch::UnifiedResult m_item;
    QLabel* m_secondLine = nullptr;
};

} // namespace pelicarte
