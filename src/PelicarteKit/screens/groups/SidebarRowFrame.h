#pragma once

#include <QFrame>
#include <QPoint>

namespace pelicarte {

// A focusable row of the sidebar: Return, Enter or Space activate it, the context menu comes by
// mouse or by the menu key (or Shift+F10), and the up and down arrows move to the neighbouring
// control.
class SidebarRowFrame : public QFrame {
    Q_OBJECT

public:
    explicit SidebarRowFrame(QWidget* parent = nullptr);

Q_SIGNALS:
    void menuRequested(const QPoint& globalPosition);

protected:
    // Return, Enter or Space, with the modifiers held.
    virtual void keyActivated(Qt::KeyboardModifiers modifiers) = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint keyboardMenuPosition() const;
};

} // namespace pelicarte
