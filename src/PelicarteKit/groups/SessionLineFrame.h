#pragma once

#include "PelicarteKit/groups/SidebarRowFrame.h"
#include "PelicarteKit/navigation/SessionDragGesture.h"

#include <memory>

class QMimeData;

namespace pelicarte {

class SingleOrDoubleClick;

// The gestures of a session line in the sidebar beyond a row's keys: a single click once the
// double-click interval is over, a double click, and a drag past the platform's distance.
class SessionLineFrame : public SidebarRowFrame {
    Q_OBJECT

public:
    explicit SessionLineFrame(QWidget* parent = nullptr);

Q_SIGNALS:
    // Modifiers as they are when it runs.
    void clicked(Qt::KeyboardModifiers modifiers);
    void doubleClicked();

protected:
    // What a drag carries; none: the line cannot be dragged.
    virtual std::unique_ptr<QMimeData> dragData() const = 0;
    // Return, Enter or Space; a click by default.
    void keyActivated(Qt::KeyboardModifiers modifiers) override { Q_EMIT clicked(modifiers); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    SingleOrDoubleClick* m_clicks;
    SessionDragGesture m_drag;
};

} // namespace pelicarte
