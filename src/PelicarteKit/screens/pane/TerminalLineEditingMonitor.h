#pragma once

#include "PelicarteCore/model/KeyEvent.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace pelicarte {

class TerminalSurfaceCoordinator;

// Watches the application's key presses while one pane's terminal has focus in the active
// window: Ctrl+Shift+V goes to the pane's image paste first, Ctrl+Shift+A selects all, and the
// line-editing chords are written to the channel as the control bytes a line editor knows.
class TerminalLineEditingMonitor : public QObject {
    Q_OBJECT

public:
    explicit TerminalLineEditingMonitor(TerminalSurfaceCoordinator* coordinator);

    // Ctrl is the chord modifier (command), Alt the option key, Meta the other control key.
    static KeyEvent keyEventFrom(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool terminalHasFocus(QObject* watched) const;
    bool handle(const QKeyEvent& event);

    QPointer<TerminalSurfaceCoordinator> m_coordinator;
};

} // namespace pelicarte
