#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QWidget>

namespace pelicarte {

class AppCommands;
class AppModel;
class WindowEventBus;
class WindowFocus;

// A session shown in a window of its own: its own event bus and focus, and a front tracker that
// records it, by its key's identity, as the frontmost window, and the application's menu bar. The
// session's content is not built yet: the window is empty until then.
class SessionWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{900, 600};
    static constexpr int minimumContentWidth = 600;

    SessionWindow(SessionWindowKey key, AppModel& model, AppCommands& commands,
                  QWidget* parent = nullptr);
    ~SessionWindow() override;

    const SessionWindowKey& key() const { return m_key; }
    WindowEventBus& eventBus() const { return *m_bus; }
    WindowFocus& focus() const { return *m_focus; }

private:
    const SessionWindowKey m_key;
    WindowEventBus* m_bus;
    WindowFocus* m_focus;
};

} // namespace pelicarte
