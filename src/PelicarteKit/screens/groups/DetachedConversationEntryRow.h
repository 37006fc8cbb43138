#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/screens/groups/SessionLineFrame.h"

#include <functional>

class QLabel;
class QMenu;
class QProgressBar;

namespace pelicarte {

class AgentBadge;
class DetachedAssistsAsking;
class DetachedAssistsReading;
class ElidingLabel;
class SessionTitlesReading;

// One detached conversation: its title, agent, interrupted flag, folder and age. A click
// recovers it into a new terminal, a double click into a new window. It keeps no state: all
// comes from its reference and the assists, and refresh() reads them again.
class DetachedConversationEntryRow : public SessionLineFrame {
    Q_OBJECT

public:
    using RefAction = std::function<void(const DetachedConversationRef&)>;

    struct Actions {
        RefAction onRecover;
        RefAction onRecoverInNewWindow;
        std::function<void()> onRefresh;
    };

    DetachedConversationEntryRow(const DetachedAssistsReading& assists,
                                 DetachedAssistsAsking& assistsAsking,
                                 const SessionTitlesReading& titles, DetachedConversationRef ref,
                                 Actions actions, QWidget* parent = nullptr);

    void setRef(DetachedConversationRef ref);
    void refresh();
    const DetachedConversationRef& ref() const { return m_ref; }

    bool isProvisional() const;
    QString hoverText() const;
    QString flagTooltip() const;
    // The context menu, built afresh each time it opens.
    QMenu* buildContextMenu(QWidget* parent);

    // For the group and its tests.
    ElidingLabel* titleLabel() const { return m_title; }
    QLabel* flag() const { return m_flag; }
    QProgressBar* titleProgress() const { return m_titleProgress; }
    ElidingLabel* locationLabel() const { return m_location; }
    QLabel* ageLabel() const { return m_age; }

protected:
    std::unique_ptr<QMimeData> dragData() const override;

private:
    void build();
    std::optional<QString> assessmentReason() const;

    const DetachedAssistsReading& m_assists;
    DetachedAssistsAsking& m_assistsAsking;
    const SessionTitlesReading& m_titles;
    DetachedConversationRef m_ref;
    Actions m_actions;
    ElidingLabel* m_title;
    AgentBadge* m_badge;
    QLabel* m_flag;
    QProgressBar* m_titleProgress;
    ElidingLabel* m_location;
    QLabel* m_age;
};

} // namespace pelicarte
