#pragma once

#include "PelicarteKit/directory/SessionRef.h"
#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"
#include "PelicarteKit/waiting/WaitingCardEnvironment.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <variant>

namespace pelicarte {

class NextTurnRedraw;
class SessionGroups;
class WaitingCardsPage;
class WorkspaceList;

// The sessions of one workspace or computed group as a grid of compact waiting cards, with a
// title, a count line and, when nothing is listed, why.
class WorkspaceOverviewView : public QWidget {
    Q_OBJECT

public:
    // A workspace by id, or a computed group.
    struct Source {
        std::variant<QUuid, PseudoWorkspaceKind> value;
        static Source workspace(const QUuid& id) { return {id}; }
        static Source group(PseudoWorkspaceKind kind) { return {kind}; }
        bool operator==(const Source&) const = default;
    };

    // What the view reads besides its cards' environment.
    struct Sources {
        const SessionGroups* groups = nullptr;
        const WorkspaceList* workspaces = nullptr;
        std::function<void(NextTurnRedraw&)> followInputs;
    };

    WorkspaceOverviewView(Source source, WaitingCardEnvironment environment, Sources sources,
                          QWidget* parent = nullptr);

    QList<SessionRef> sessions() const;
    QString title() const;
    static QString emptyHint(const Source& source);
    QString subtitle() const;

    WaitingCardsPage& page() const { return *m_page; }

private:
    static QString countLine(const Source& source, qsizetype count);
    void refresh();

    const Source m_source;
    const SessionGroups& m_groups;
    const WorkspaceList& m_workspaces;
    WaitingCardsPage* m_page;
    NextTurnRedraw* m_redraw;
};

// The case number (0 for a workspace, 1 for a group), then the payload.
size_t qHash(const WorkspaceOverviewView::Source& source, size_t seed = 0);

} // namespace pelicarte
