#pragma once

#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace pelicarte {

// What a main window's detail column shows: one destination of its navigation stack. Equal when
// the case and the payload are; the case's position takes part in the hash, so server(x) and
// workspace(x) differ.
class SidebarSelection {
public:
    // The cases, in their order; the position is what the hash is fed first.
    enum class Case {
        server,
        workspace,
        settings,
        allWorkspaces,
        performance,
        waitingForYouSummary,
        workspaceOverview,
        groupOverview,
        session,
    };

    static SidebarSelection server(const QUuid& id);
    static SidebarSelection workspace(const QUuid& id);
    static SidebarSelection settings();
    static SidebarSelection allWorkspaces();
    static SidebarSelection performance();
    static SidebarSelection waitingForYouSummary();
    static SidebarSelection workspaceOverview(const QUuid& id);
    static SidebarSelection groupOverview(PseudoWorkspaceKind kind);
    static SidebarSelection session(const SessionNavigationTarget& target);

    // Out of line, as are the makers above: the variant's copies, moves and comparison would
    // otherwise be generated again in every file that handles a selection.
    SidebarSelection(const SidebarSelection&);
    SidebarSelection(SidebarSelection&&) noexcept;
    SidebarSelection& operator=(const SidebarSelection&);
    SidebarSelection& operator=(SidebarSelection&&) noexcept;
    ~SidebarSelection();

    Case kind() const { return m_case; }
    // The id of server, workspace and workspaceOverview; none for the other cases.
    std::optional<QUuid> id() const;
    std::optional<PseudoWorkspaceKind> group() const;
    std::optional<SessionNavigationTarget> target() const;

    // A label for the log that names no session: "server(1A2B3C4D)", "groupOverview(tags)",
    // "session", "settings".
    QString diagnosticLabel() const;

    bool operator==(const SidebarSelection&) const;

private:
    using Payload =
        std::variant<std::monostate, QUuid, PseudoWorkspaceKind, SessionNavigationTarget>;

    SidebarSelection(Case kind, Payload payload);

    Case m_case;
    Payload m_payload;
};

size_t qHash(const SidebarSelection& selection, size_t seed = 0);

// The case name of a computed group, as the log writes it ("brokenConnections").
QString pseudoWorkspaceKindName(PseudoWorkspaceKind kind);

// Whether an open-selection request pushes its selection: always onto a non-empty path; onto an
// empty one unless it names the first server, whose list the stack's root already shows.
bool shouldAppendOnOpenSidebar(const SidebarSelection& selection, bool detailPathEmpty,
                               const std::optional<QUuid>& firstServerId);

} // namespace pelicarte

Q_DECLARE_METATYPE(pelicarte::SidebarSelection)
