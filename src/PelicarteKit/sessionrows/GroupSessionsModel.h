#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/KeyedListModel.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"

#include <QSet>
#include <QUuid>

#include <variant>

namespace pelicarte {

class RowPlaceHold;
class SessionGroupsReading;

// The sessions of one workspace or computed group, in the group's order, one row per session
// card: a session recreated under its name is another card, so it leaves its row and comes
// back in a new one. Follows the groups' changes and reports each as row inserts,
// removes, moves and dataChanged of the sessions whose sampled state (or a followed facet)
// changed, so a view touches the changed rows only.
class GroupSessionsModel : public KeyedListModel {
    Q_OBJECT

public:
    // A workspace by id, or a computed group.
    struct Source {
        std::variant<QUuid, PseudoWorkspaceKind> value;
        static Source workspace(const QUuid& id) { return {id}; }
        static Source group(PseudoWorkspaceKind kind) { return {kind}; }
        bool operator==(const Source&) const = default;
    };

    enum Role {
        // Qt::DisplayRole is the session's name.
        identityRole = Qt::UserRole + 1, // QString, SessionRef::cardIdentity()
        refRole,                         // SessionRef
        stateRole,                       // AwaitingState, none while unsampled
        sampleRole,                      // nothing: a followed facet of the session changed
    };

    struct Sources {
        const SessionGroupsReading& groups;
        const SessionGroupChanges& changes;
        // When set, a change of these facets of a session the source may list brings the rows in
        // step, and the session's row, if listed, changes in sampleRole; else the samples the
        // groups show bring the rows in step.
        StatusSamplingReading::SampleChanges::Facets sampledFacets = {};
    };

    GroupSessionsModel(Source source, Sources sources, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Source& source() const { return m_source; }
    const SessionRef& ref(int row) const { return m_refs.at(row); }
    const QList<SessionRef>& refs() const { return m_refs; }

    // Brings the rows in step now, for a view that draws them together with other inputs.
    void sync();
    // While the hold is held the rows keep their places; its release brings them in step.
    void followPlaceHold(const RowPlaceHold& hold);

Q_SIGNALS:
    // After each turn that may have changed the list, once its rows are in step.
    void synced();

private:
    // The source's references, each session once (where it first comes).
    QList<SessionRef> listed() const;
    void follow(const SessionGroupChanges::Change& change,
                StatusSamplingReading::SampleChanges::Facets sampledFacets);
    bool mayList(const SessionStateKey& key) const;

    const Source m_source;
    const RowPlaceHold* m_placeHold = nullptr;
    const SessionGroupsReading& m_groups;
    QList<SessionRef> m_refs;
    const SessionGroupChanges::Listing m_listing;
    QSet<SessionStateKey> m_sampled;
};

// The case number (0 for a workspace, 1 for a group), then the payload.
size_t qHash(const GroupSessionsModel::Source& source, size_t seed = 0);

} // namespace pelicarte
