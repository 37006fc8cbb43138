#pragma once

#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/screens/groups/SessionLineFrame.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/Tag.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;

namespace pelicarte {

class InlineTagPills;

// One filed session of a workspace row: its label, tags and status dot, on the accent colour
// while the window shows it. It draws what it is given and reports the user's gestures; the row
// decides what they do. Its drag carries the session as a move.
class WorkspaceSessionLine : public SessionLineFrame {
    Q_OBJECT

public:
    struct Content {
        QString label;
        SessionNavigationTarget target;
        bool isCurrent = false;
        // Shown after the label when another server lists a session of the same name.
        std::optional<QString> serverName;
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
    QLabel* serverLabel() const { return m_server; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    std::unique_ptr<QMimeData> dragData() const override;
    // In select mode a double click ticks nothing: the click waits to know it is a single one.
    SingleOrDoubleClick::Timing clickTiming() const override;

private:
    Content m_content;
    std::function<QString()> m_toolTipText;
    QLabel* m_check;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_server;
    InlineTagPills* m_pills;
    StatusDot* m_dot;
};

} // namespace pelicarte
