#pragma once

#include "PelicarteKit/events/KeyedListModel.h"
#include "PelicarteKit/screens/find/FindSessionSearch.h"

#include "PelicarteCore/model/Clock.h"

#include <QDateTime>

namespace pelicarte {

// The find sheet's results for its settled query and scope, in the order shown, with what a row
// shows of each. A new query or scope is searched at once; the features' notices are searched
// again on the next turn, reported as row inserts, removes, moves and dataChanged of the roles
// that changed, so the sheet rebuilds the changed rows only.
class FindResultsModel : public KeyedListModel {
    Q_OBJECT

public:
    using UnifiedResult = FindSessionSearch::UnifiedResult;

    enum Role {
        // Qt::DisplayRole is the row's title.
        identityRole = Qt::UserRole + 1, // QString, UnifiedResult::id
        resultRole,                      // UnifiedResult
        statusRole,                      // AwaitingState of an open session, none while unsampled
        matchClassRole,                  // FindSessionSearch::MatchClass
        secondLineRole,                  // QString, the subtitle or the past conversation's blurb
    };

    // What one row shows. The result's recency orders the rows and no row shows it: none is kept.
    struct Entry {
        UnifiedResult result;
        QString title;
        QString secondLine;
    };

    FindResultsModel(const FindSessionSearch::Sources& sources, const Clock& clock,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Entry& entry(int row) const { return m_entries.at(row); }
    const QString& query() const { return m_query; }
    FindSessionSourceScope scope() const { return m_scope; }
    void setQuery(const QString& query);
    void setScope(FindSessionSourceScope scope);
    // What a query would find now in this scope; the rows stay as they are.
    QList<UnifiedResult> search(const QString& query);
    // How many times the rows have been searched again.
    int searchCount() const { return m_searchCount; }

private:
    void followSources();
    void scheduleSync();
    void sync();
    Entry entryFor(const UnifiedResult& result) const;

    const FindSessionSearch::Sources m_sources;
    const Clock& m_clock;
    QString m_query;
    FindSessionSourceScope m_scope = FindSessionSourceScope::both;
    // Each search reuses the folds of the screen tails that stayed the same.
    FindFoldedTexts m_foldedTails;
    QList<Entry> m_entries;
    bool m_syncScheduled = false;
    int m_searchCount = 0;
};

} // namespace pelicarte
