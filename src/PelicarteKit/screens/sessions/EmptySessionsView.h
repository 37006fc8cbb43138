#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace pelicarte {

// Shown in place of the rows when a server has no live session to show here: says whether the
// workspace hides some, and offers to start one.
class EmptySessionsView : public QWidget {
    Q_OBJECT

public:
    EmptySessionsView(const QString& serverName, const QString& workspaceName,
                      int otherWorkspaceCount, std::function<void()> onStart,
                      QWidget* parent = nullptr);

    void setStarting(bool isStarting);

    static QString title(const QString& workspaceName, int otherWorkspaceCount);
    static QString subhead(const QString& serverName, int otherWorkspaceCount);
    static QString buttonText(int otherWorkspaceCount, bool isStarting);

    QLabel& titleLabel() const { return *m_title; }
    QLabel& subheadLabel() const { return *m_subhead; }
    QPushButton& startButton() const { return *m_button; }

private:
    QLabel* makeIcon();

    int m_otherWorkspaceCount;
    bool m_isStarting = false;
    QLabel* m_title;
    QLabel* m_subhead;
    QPushButton* m_button;
};

} // namespace pelicarte
