#pragma once

#include <QFrame>
#include <QPoint>

#include <memory>
#include <optional>

class QMimeData;

namespace pelicarte {

class SingleOrDoubleClick;

// The gestures of a session line in the sidebar: a single click once the double-click interval
// is over, a double click, a drag past the platform's distance, the context menu by mouse or by
// the menu key, Return or Space, and the arrows walking to the neighbouring control.
class SessionLineFrame : public QFrame {
    Q_OBJECT

public:
    explicit SessionLineFrame(QWidget* parent = nullptr);

Q_SIGNALS:
    // Modifiers as they are when it runs.
    void clicked(Qt::KeyboardModifiers modifiers);
    void doubleClicked();
    void menuRequested(const QPoint& globalPosition);

protected:
    // What a drag carries; none: the line cannot be dragged.
    virtual std::unique_ptr<QMimeData> dragData() const = 0;
    // Return, Enter or Space; a click by default.
    virtual void keyActivated(Qt::KeyboardModifiers modifiers) { Q_EMIT clicked(modifiers); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint keyboardMenuPosition() const;
    void startDrag();

    SingleOrDoubleClick* m_clicks;
    std::optional<QPoint> m_pressedAt;
    bool m_dragged = false;
};

} // namespace pelicarte
