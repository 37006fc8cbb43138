#pragma once

#include "PelicarteKit/groups/PseudoWorkspaceEntryRow.h"

#include <QHash>
#include <QList>

#include <functional>

class QVBoxLayout;

namespace pelicarte {

// The entry rows of one group list, kept by session id: a new state of a listed session updates
// its row in place, so a refresh builds rows only for sessions new to the list.
class EntryRowList {
public:
    using OptionsFor = std::function<PseudoWorkspaceEntryRow::Options(const SessionRef&)>;

    EntryRowList(const PseudoWorkspaceEntryRow::Environment& environment, QWidget* owner,
                 QVBoxLayout* layout);
    EntryRowList(const EntryRowList&) = delete;
    EntryRowList& operator=(const EntryRowList&) = delete;

    // One row per distinct session, in order; Tab walks them from `before` to `after`.
    void show(const QList<SessionRef>& refs, const OptionsFor& optionsFor, QWidget* before,
              QWidget* after);
    const QList<PseudoWorkspaceEntryRow*>& rows() const { return m_order; }

private:
    PseudoWorkspaceEntryRow::Environment m_environment;
    QWidget* m_owner;
    QVBoxLayout* m_layout;
    QHash<QString, PseudoWorkspaceEntryRow*> m_rows;
    QList<PseudoWorkspaceEntryRow*> m_order;
};

} // namespace pelicarte
