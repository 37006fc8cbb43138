#pragma once

#include <QMenu>

namespace pelicarte {

class TerminalPaneView;

// The "More actions" menu of a pane: open in a new window (with the main window's sidebar
// collapsed), session info, tags, spoken replies, then find, fix display and closing the window
// with the session left running. Rebuilt each time it opens; it keeps no state.
class TerminalPaneOverflowMenu : public QMenu {
    Q_OBJECT

public:
    // anchor: the button the info popover opens under.
    TerminalPaneOverflowMenu(TerminalPaneView& pane, QWidget* anchor, QWidget* parent);

    void rebuild();
    // The "Session info" popover while it shows.
    QWidget* infoPopover() const { return m_infoPopover; }

private:
    QAction* addItem(const QString& title, const QString& symbolName);
    void addSessionItems();
    void addWindowItems();
    void openInNewWindow();
    void showInfo();

    TerminalPaneView& m_pane;
    QWidget* m_anchor;
    QPointer<QWidget> m_infoPopover;
};

} // namespace pelicarte
