#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/screens/groups/SessionLineFrame.h"

#include <functional>

class QLabel;
class QMenu;

namespace pelicarte {

class ElidingLabel;

// One line of the chip bar's detached list: a click reopens the conversation in a new terminal
// and a double click in a new window; in select mode a click (or Space) ticks it instead.
class CompactDetachedRow : public SessionLineFrame {
    Q_OBJECT

public:
    using RefAction = std::function<void(const DetachedConversationRef&)>;
    struct Actions {
        RefAction onRecover;
        RefAction onRecoverInNewWindow;
        // Select mode: a click with the modifiers held at it.
        std::function<void(const DetachedConversationRef&, Qt::KeyboardModifiers)> onToggle;
    };

    CompactDetachedRow(Actions actions, QWidget* parent = nullptr);

    // In select mode the row ticks instead of reopening, and has no menu.
    void show(const DetachedConversationRef& ref, bool selectMode, bool ticked);
    const DetachedConversationRef& ref() const { return m_ref; }
    bool inSelectMode() const { return m_selectMode; }
    bool isTicked() const { return m_ticked; }
    QMenu* buildContextMenu(QWidget* parent);
    ElidingLabel* titleLabel() const { return m_title; }

protected:
    std::unique_ptr<QMimeData> dragData() const override;

private:
    Actions m_actions;
    DetachedConversationRef m_ref;
    bool m_selectMode = false;
    bool m_ticked = false;
    QLabel* m_icon;
    QString m_iconKey;
    ElidingLabel* m_title;
};

} // namespace pelicarte
