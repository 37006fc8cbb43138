#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"

#include <QWidget>

namespace pelicarte {

class SessionGroupsReading;
class WaitingCardsPage;
class WorkspaceListReading;

// The sessions of one workspace or computed group as a grid of compact waiting cards, with a
// title, a count line and, when nothing is listed, why.
class WorkspaceOverviewView : public QWidget {
    Q_OBJECT

public:
    using Source = GroupSessionsModel::Source;

    // What the view reads besides its cards' environment.
    struct Sources {
        const SessionGroupsReading& groups;
        const WorkspaceListReading& workspaces;
        SessionGroupInputs groupInputs;
    };

    WorkspaceOverviewView(Source source, WaitingCardEnvironment environment, Sources sources,
                          QWidget* parent = nullptr);

    // The listed sessions, each once.
    const QList<SessionRef>& sessions() const { return m_cards->refs(); }
    QString title() const;
    static QString emptyHint(const Source& source);
    QString subtitle() const;

    WaitingCardsPage& page() const { return *m_page; }

private:
    static QString countLine(const Source& source, qsizetype count);
    void refresh();

    const Source m_source;
    const WorkspaceListReading& m_workspaces;
    GroupSessionsModel* m_cards;
    WaitingCardsPage* m_page;
};

} // namespace pelicarte
