#pragma once

#include "PelicarteKit/screens/groups/GroupEntriesModel.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"

#include <QList>
#include <QPointer>

#include <functional>

class QVBoxLayout;

namespace pelicarte {

// The entry rows of one group list, following its entries model: rows are made, deleted and moved
// as their sessions come, go and move, and a kept row reads its entry again only when its model
// row changes.
class EntryRowList {
public:
    using OptionsFor = std::function<PseudoWorkspaceEntryRow::Options(const SessionRef&)>;

    // The rows' options besides their Shift ranges, which the list's model answers.
    EntryRowList(const PseudoWorkspaceEntryRow::Environment& environment, OptionsFor optionsFor,
                 QWidget* owner, QVBoxLayout* layout);
    EntryRowList(const EntryRowList&) = delete;
    EntryRowList& operator=(const EntryRowList&) = delete;

    // One row per distinct session, in order; Tab walks them from `before` to `after`.
    void show(const QList<SessionRef>& refs, const GroupEntriesModel::Reread& reread,
              QWidget* before, QWidget* after);
    const QList<PseudoWorkspaceEntryRow*>& rows() const { return m_order; }
    const GroupEntriesModel& model() const { return m_model; }

private:
    PseudoWorkspaceEntryRow::Options optionsFor(const SessionRef& ref) const;
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRow(int from, int to);
    void rereadRows(int first, int last);
    void chain(QWidget* before, QWidget* after) const;

    // Listed while the rows kept their places, shown as they are once the hold is released.
    struct Listing {
        QList<SessionRef> refs;
        QPointer<QWidget> before;
        QPointer<QWidget> after;
    };
    std::optional<Listing> m_heldBack;

    PseudoWorkspaceEntryRow::Environment m_environment;
    OptionsFor m_optionsFor;
    QWidget* m_owner;
    QVBoxLayout* m_layout;
    GroupEntriesModel m_model;
    QList<PseudoWorkspaceEntryRow*> m_order;
    bool m_placed = true;
};

} // namespace pelicarte
