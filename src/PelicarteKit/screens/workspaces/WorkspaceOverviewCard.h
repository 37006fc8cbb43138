#pragma once

#include "PelicarteCore/model/Workspace.h"

#include <QAbstractButton>

class QLabel;
class QVBoxLayout;

namespace pelicarte {

class SessionLabelsReading;
class SessionGroupsReading;
class ElidingLabel;

// One workspace in the all-workspaces grid: its name, how many of its terminals show and the
// first four of them, or a hint when none shows. The whole card is one button that opens it.
class WorkspaceOverviewCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int listedRows = 4;

    WorkspaceOverviewCard(Workspace workspace, const SessionGroupsReading& groups,
                          const SessionLabelsReading& labels, QWidget* parent = nullptr);

    const Workspace& workspace() const { return m_workspace; }
    // Takes the workspace's newer value; refresh draws it.
    void setWorkspace(const Workspace& workspace);
    // The items the sidebar shows of the workspace too, in stored order.
    QList<WorkspaceItem> visibleItems() const;
    // Draws the card again from the model.
    void refresh();

    // What the card shows, for tests and the accessibility description.
    QString badgeText() const;
    QStringList rowTexts() const;
    QString moreText() const;
    QString hintText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showBadge(const QString& text, bool capsule);
    void showRows(const QList<QStringList>& rows);
    void addRowLine();

    Workspace m_workspace;
    const SessionGroupsReading& m_groups;
    const SessionLabelsReading& m_labels;
    ElidingLabel* m_name;
    QLabel* m_badge;
    QLabel* m_hint;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rows;
    QLabel* m_more;
    QList<QStringList> m_shownRows;
    QList<ElidingLabel*> m_rowLabels;
};

} // namespace pelicarte
