#pragma once

#include "PelicarteKit/navigation/SessionDragGesture.h"
#include "PelicarteKit/screens/groups/SidebarRowFrame.h"
#include "PelicarteKit/screens/groups/SingleOrDoubleClick.h"

#include <memory>

class QMimeData;

namespace pelicarte {

// The gestures of a session line in the sidebar beyond a row's keys: a single click, a double
// click, and a drag past the platform's distance. A line that opens a session acts on a single
// click at once, and its double click follows; one whose single click must not run before a
// double click waits the double-click interval out, as a line does whose double click must undo
// nothing the single click did.
class SessionLineFrame : public SidebarRowFrame {
    Q_OBJECT

public:
    explicit SessionLineFrame(QWidget* parent = nullptr, SingleOrDoubleClick::Timing timing =
                                                             SingleOrDoubleClick::Timing::atOnce);

    // What the tooltip of a line that opens a session says of its own window.
    static QString ownWindowHint();

Q_SIGNALS:
    // Modifiers as they were at the click's release.
    void clicked(Qt::KeyboardModifiers modifiers);
    void doubleClicked();

protected:
    // What a drag carries; none: the line cannot be dragged.
    virtual std::unique_ptr<QMimeData> dragData() const = 0;
    // Return, Enter or Space; a click by default.
    void keyActivated(Qt::KeyboardModifiers modifiers) override { Q_EMIT clicked(modifiers); }
    // Asked at each click's release; the line's own timing by default.
    virtual SingleOrDoubleClick::Timing clickTiming() const { return m_timing; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const SingleOrDoubleClick::Timing m_timing;
    SingleOrDoubleClick* m_clicks;
    SessionDragGesture m_drag;
    Qt::KeyboardModifiers m_releaseModifiers;
};

} // namespace pelicarte
