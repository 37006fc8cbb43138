#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/model/SteeringMode.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace pelicarte {

class SessionSwitcherMenu;
class TerminalPaneOverflowMenu;
class TerminalPaneView;

// The pane's row of icon buttons, from the leading edge: the agent badge, the title with the
// session switcher, then next session, favourite, open in a terminal, steer, dictate, prompts,
// readable view and more actions. A tucked session window keeps only "Next session". It keeps no
// state: every look follows the model and the pane each time they change.
class TerminalPaneToolbar : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString title;
        QString symbolName;
        QColor tint;
        QString tooltip;
        bool operator==(const Look&) const = default;
    };

    TerminalPaneToolbar(TerminalPaneView& pane, QWidget* parent);

    // The look of each item for the pane's current state, against the toolbar's palette.
    Look nextSessionLook() const;
    Look favoriteLook() const;
    Look steerLook() const;
    Look dictateLook() const;
    Look readingLook() const;
    static QString favoriteSymbol(bool starred, std::optional<int> priority);
    static QString steerSymbol(SteeringMode mode);
    static QString steerTooltip(SteeringMode mode);
    SteeringMode steeringMode() const;

    QToolButton& titleButton() const { return *m_title; }
    QToolButton& nextButton() const { return *m_next; }
    QToolButton& favoriteButton() const { return *m_favorite; }
    QToolButton& openInTerminalButton() const { return *m_openInTerminal; }
    QToolButton& steerButton() const { return *m_steer; }
    QToolButton& dictateButton() const { return *m_dictate; }
    QToolButton& promptsButton() const { return *m_prompts; }
    QToolButton& readingButton() const { return *m_reading; }
    QToolButton& overflowButton() const { return *m_overflow; }
    // The agent badge while the session's agent is neither Claude nor unknown.
    QWidget* agentBadge() const { return m_agentBadge; }
    SessionSwitcherMenu& switcher() const { return *m_switcher; }
    QMenu& favoriteMenu() const { return *m_favoriteMenu; }
    QMenu& promptsMenu() const { return *m_promptsMenu; }
    TerminalPaneOverflowMenu& overflowMenu() const { return *m_overflowMenu; }
    // The items shown, in order.
    QList<QWidget*> shownItems() const;
    QWidget* steerPopover() const { return m_steerPopover; }
    // True from the Steer button's popover opening until it goes.
    const Published<bool>& showingSteerPopover() const { return m_showingSteerPopover; }

    // Applies every look now; the toolbar calls it after each change it watches.
    void refresh();
    // The pane shows another session: the switcher is made for it.
    void showSession();

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* addButton(const QString& objectName);
    void makeSwitcher();
    bool hasNextSession() const;
    void watchChanges();
    void scheduleRefresh();
    void refreshAgentBadge();
    static void apply(QToolButton& button, const Look& look);
    QColor primary() const;
    QColor secondary() const;

    void goToNextSession();
    void clickFavorite();
    void openSteerPopover();
    void clickDictate();
    void fillPromptsMenu();

    TerminalPaneView& m_pane;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_agentBadge = nullptr;
    std::optional<AgentKind> m_badgeKind;
    QToolButton* m_title = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_favorite = nullptr;
    QToolButton* m_openInTerminal = nullptr;
    QToolButton* m_steer = nullptr;
    QToolButton* m_dictate = nullptr;
    QToolButton* m_prompts = nullptr;
    QToolButton* m_reading = nullptr;
    QToolButton* m_overflow = nullptr;
    SessionSwitcherMenu* m_switcher = nullptr;
    QMenu* m_favoriteMenu = nullptr;
    QMenu* m_promptsMenu = nullptr;
    TerminalPaneOverflowMenu* m_overflowMenu = nullptr;
    QPointer<QWidget> m_steerPopover;
    Published<bool> m_showingSteerPopover{this, false};
    bool m_refreshPending = false;
};

} // namespace pelicarte
