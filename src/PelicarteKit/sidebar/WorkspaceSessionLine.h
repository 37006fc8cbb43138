#pragma once

#include "PelicarteKit/icons/StatusDot.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/Tag.h"

#include <QFrame>
#include <QList>
#include <QPoint>

#include <functional>

class QLabel;

namespace pelicarte {

class InlineTagPills;
class SingleOrDoubleClick;

// One filed session of a workspace row: its label, tags and status dot, on the accent colour
// while the window shows it. It draws what it is given and reports the user's gestures; the row
// decides what they do. Its drag carries the session as a move.
class WorkspaceSessionLine : public QFrame {
    Q_OBJECT

public:
    struct Content {
        QString label;
        SessionNavigationTarget target;
        bool isCurrent = false;
        QList<Tag> tags;
        StatusDotInputs dot;
        // Only in select mode: whether the session is ticked.
        std::optional<bool> ticked;
        bool operator==(const Content&) const = default;
    };

    explicit WorkspaceSessionLine(const Content& content, QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }
    // The tooltip is built when it is about to show, so its times are those of that moment.
    void setToolTipText(std::function<QString()> text) { m_toolTipText = std::move(text); }
    QString toolTipText() const { return m_toolTipText ? m_toolTipText() : QString(); }
    QLabel* titleLabel() const { return m_title; }

Q_SIGNALS:
    // A single click once the double-click interval is over, or Return; modifiers as they are
    // when it runs.
    void clicked(Qt::KeyboardModifiers modifiers);
    void doubleClicked();
    void menuRequested(const QPoint& globalPosition);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startDrag();

    Content m_content;
    std::function<QString()> m_toolTipText;
    QLabel* m_check;
    QLabel* m_icon;
    QLabel* m_title;
    InlineTagPills* m_pills;
    StatusDot* m_dot;
    SingleOrDoubleClick* m_clicks;
    std::optional<QPoint> m_pressedAt;
    bool m_dragged = false;
};

} // namespace pelicarte
