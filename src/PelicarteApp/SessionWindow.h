#pragma once

#include "PelicarteKit/screens/sessionwindow/SessionWindowContent.h"

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QWidget>

namespace pelicarte {

class AppCommands;
class AppModel;
class PaneContributions;
class WindowEventBus;
class WindowFocus;

// A session shown in a window of its own: the application's menu bar over the session's content
// (which keeps the window's own event bus and focus), and a front tracker that records it, by its
// key's identity, as the frontmost window. A switch to another session (the pane's next session
// or its switcher) is asked of the application, which shows that session in this window's place.
class SessionWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{900, 600};
    static constexpr int minimumContentWidth = 600;

    // The content closes this window itself; other windows it asks the application for. Its pane
    // is made with contributions, which outlive the window.
    SessionWindow(SessionWindowKey key, AppModel& model, const PaneContributions& contributions,
                  AppCommands& commands, SessionWindowOpening& opening,
                  SessionWindowContent::Options options = {}, QWidget* parent = nullptr);
    ~SessionWindow() override;

    const SessionWindowKey& key() const { return m_key; }
    WindowEventBus& eventBus() const;
    WindowFocus& focus() const;
    SessionWindowContent& content() const { return *m_content; }
    // The window's size while open, also while it is tucked.
    QSize openSize() const;

Q_SIGNALS:
    // The pane asks for this window to show another session.
    void switchRequested(const pelicarte::SessionWindowKey& key);

private:
    const SessionWindowKey m_key;
    SessionWindowContent* m_content = nullptr;
};

} // namespace pelicarte
