#include "PelicarteKit/screens/find/FindResultsModel.h"

#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include <QTimer>

namespace pelicarte {

namespace {

using UnifiedResult = FindSessionSearch::UnifiedResult;

std::optional<AwaitingState> findResultStatus(const UnifiedResult& result) {
    const FindSessionSearch::FindResult* open = result.open();
    return open ? open->status : std::nullopt;
}

// The result as its row's widgets show it: its status and class are drawn apart from the rest.
UnifiedResult findResultBody(UnifiedResult result) {
    result.matchClass = FindSessionSearch::MatchClass::title;
    if (auto* const open = std::get_if<FindSessionSearch::FindResult>(&result.kind))
        open->status.reset();
    return result;
}

QList<int> findChangedRoles(const FindResultsModel::Entry& was, const FindResultsModel::Entry& is) {
    QList<int> roles;
    const auto note = [&roles](bool changed, int role) {
        if (changed)
            roles.append(role);
    };
    note(was.title != is.title, Qt::DisplayRole);
    note(findResultBody(was.result) != findResultBody(is.result), FindResultsModel::resultRole);
    note(findResultStatus(was.result) != findResultStatus(is.result), FindResultsModel::statusRole);
    note(was.result.matchClass != is.result.matchClass, FindResultsModel::matchClassRole);
    note(was.secondLine != is.secondLine, FindResultsModel::secondLineRole);
    return roles;
}

} // namespace

FindResultsModel::FindResultsModel(const FindSessionSearch::Sources& sources, const Clock& clock,
                                   QObject* parent)
    : KeyedListModel(parent), m_sources(sources), m_clock(clock) {
    followSources();
    sync();
}

// A publication announces before it stores: the search reads the features on the next turn.
void FindResultsModel::followSources() {
    const auto later = [this](const auto&) { scheduleSync(); };
    m_sources.savedServers.servers().subscribe(this, later);
    m_sources.directory.sessionsByServerId().subscribe(this, later);
    m_sources.directory.sessionLabelsByServerId().subscribe(this, later);
    m_sources.workspaces.workspaces().subscribe(this, later);
    m_sources.titles.liveSessionTitles().subscribe(this, later);
    m_sources.titles.restoredSessionTitles().subscribe(this, later);
    m_sources.statusSampling.sampleChanges().subscribe(
        this, [this](const StatusSamplingReading::SampleChanges::Changes& changes) {
            if (StatusSamplingReading::SampleChanges::anyIn(
                    changes, StatusSamplingReading::SampleFacet::state))
                scheduleSync();
        });
    m_sources.favorites.recentlyUsedSessions().subscribe(this, later);
    m_sources.detached.detachedClaudeSessions().subscribe(this, later);
    // A refresh ends once the listings the search pool reads are stored.
    m_sources.detached.detachedRefreshInFlight().subscribe(this, later);
}

void FindResultsModel::scheduleSync() {
    if (std::exchange(m_syncScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_syncScheduled = false;
        sync();
    });
}

void FindResultsModel::setQuery(const QString& query) {
    m_query = query;
    sync();
}

void FindResultsModel::setScope(FindSessionSourceScope scope) {
    m_scope = scope;
    sync();
}

QList<UnifiedResult> FindResultsModel::search(const QString& query) {
    return FindSessionSearch(m_sources, m_scope, &m_foldedTails)
        .unifiedResults(query, m_clock.now());
}

void FindResultsModel::sync() {
    ++m_searchCount;
    const QList<UnifiedResult> results = search(m_query);
    QStringList ids;
    for (const UnifiedResult& result : results)
        ids.append(result.id);
    const QList<bool> inserted = matchRows(
        m_entries, ids, [](const Entry& entry) { return entry.result.id; },
        [this, &results](int i) { return entryFor(results[i]); });
    for (int i = 0; i < results.size(); ++i) {
        if (inserted[i])
            continue;
        Entry next = entryFor(results[i]);
        const QList<int> roles = findChangedRoles(m_entries[i], next);
        replaceRow(m_entries, i, std::move(next), roles);
    }
}

FindResultsModel::Entry FindResultsModel::entryFor(const UnifiedResult& result) const {
    Entry entry{result, {}, {}};
    entry.result.recencySeconds.reset();
    if (const FindSessionSearch::FindResult* open = result.open()) {
        entry.title = open->label;
        entry.secondLine = open->subtitle;
        return entry;
    }
    const DetachedConversationRef& ref = *result.detached();
    entry.title = ref.entry.title.isEmpty() ? tr("(unnamed conversation)") : ref.entry.title;
    const std::optional<QString> excerpt =
        FindSessionSearch::detachedContentExcerpt(m_query, ref.entry, result.matchClass);
    entry.secondLine = FindSessionSearch::detachedBlurb(
        excerpt, ref.entry.locationSummary(),
        FindSessionSearch::serverName(m_sources.savedServers.servers().get(), ref.serverId));
    return entry;
}

int FindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case identityRole:
        return entry.result.id;
    case resultRole:
        return QVariant::fromValue(entry.result);
    case statusRole: {
        const std::optional<AwaitingState> status = findResultStatus(entry.result);
        return status ? QVariant::fromValue(*status) : QVariant();
    }
    case matchClassRole:
        return QVariant::fromValue(entry.result.matchClass);
    case secondLineRole:
        return entry.secondLine;
    default:
        return {};
    }
}

QHash<int, QByteArray> FindResultsModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(QHash<int, QByteArray>{{identityRole, "identity"},
                                        {resultRole, "result"},
                                        {statusRole, "status"},
                                        {matchClassRole, "matchClass"},
                                        {secondLineRole, "secondLine"}});
    return names;
}

} // namespace pelicarte
