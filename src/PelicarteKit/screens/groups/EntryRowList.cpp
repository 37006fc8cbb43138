/*
 * Keeps a column of row widgets in step with a list model. show() hands the model a new list;
 * while taking it in, the model signals what was inserted, removed, moved or changed, and the
 * connected handlers do the same to the widgets. Model row, place in m_order and layout position
 * are one and the same index, so each handler must update both containers. Afterwards show()
 * relinks the Tab order if a handler cleared m_placed.
 */
#include "PelicarteKit/screens/groups/EntryRowList.h"

#include "PelicarteKit/events/RowPlaceHold.h"

#include <QVBoxLayout>

namespace pelicarte {

EntryRowList::EntryRowList(const PseudoWorkspaceEntryRow::Environment& environment,
                           OptionsFor optionsFor, QWidget* owner, QVBoxLayout* layout)
    : m_environment(environment), m_optionsFor(std::move(optionsFor)), m_owner(owner),
      m_layout(layout) {
    QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, owner,
                     [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    QObject::connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, owner,
                     [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    QObject::connect(&m_model, &QAbstractItemModel::rowsMoved, owner,
                     [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                         moveRow(from, to);
                     });
    QObject::connect(&m_model, &QAbstractItemModel::dataChanged, owner,
                     [this](const QModelIndex& top, const QModelIndex& bottom) {
                         rereadRows(top.row(), bottom.row());
                     });
    if (const RowPlaceHold* const hold = environment.rowPlaceHold)
        QObject::connect(hold, &RowPlaceHold::released, owner, [this] {
            // Taken out before show() runs, because show() assigns m_heldBack itself. Passing no
            // reread set makes each kept row read its entry again.
            if (const std::optional<Listing> listing = std::exchange(m_heldBack, std::nullopt))
                show(listing->refs, std::nullopt, listing->before, listing->after);
        });
}

void EntryRowList::show(const QList<SessionRef>& refs, const GroupEntriesModel::Reread& reread,
                        QWidget* before, QWidget* after) {
    const bool keepPlaces = m_environment.rowPlaceHold && m_environment.rowPlaceHold->held();
    // While held, a newer listing replaces the one waiting; a listing shown without a hold drops
    // it.
    m_heldBack = keepPlaces ? std::optional(Listing{refs, before, after}) : std::nullopt;
    m_model.setEntries(refs, reread, keepPlaces);
    if (m_placed)
        return;
    chain(before, after);
    m_placed = true;
}

PseudoWorkspaceEntryRow::Options EntryRowList::optionsFor(const SessionRef& ref) const {
    PseudoWorkspaceEntryRow::Options options = m_optionsFor(ref);
    options.shownInOrder = &m_model;
    return options;
}

void EntryRowList::insertRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const SessionRef& ref = m_model.entries().at(row);
        auto* const entry =
            new PseudoWorkspaceEntryRow(m_environment, ref, optionsFor(ref), m_owner);
        m_order.insert(row, entry);
        m_layout->insertWidget(row, entry);
    }
    // Removal needs no such mark: Qt takes a deleted widget out of the focus chain and joins its
    // neighbours.
    m_placed = false;
}

void EntryRowList::removeRows(int first, int last) {
    // From the last row down, so the indexes still to visit stay valid: for 2 to 4 it deletes 4,
    // 3, 2.
    for (int row = last; row >= first; --row)
        delete m_order.takeAt(row);
}

// The model moves one row up at a time; moving a widget in a box layout shifts the items after it.
void EntryRowList::moveRow(int from, int to) {
    // Moving 3 to 1 turns a, b, c, d into a, d, b, c; the layout first drops the widget's old
    // item, then inserts it at the same index.
    PseudoWorkspaceEntryRow* const entry = m_order.takeAt(from);
    m_order.insert(to, entry);
    m_layout->insertWidget(to, entry);
    m_placed = false;
}

void EntryRowList::rereadRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const SessionRef& ref = m_model.entries().at(row);
        m_order[row]->setEntry(ref, optionsFor(ref));
    }
}

// Only links of the focus chain that change are set: each walks the window's chain.
void EntryRowList::chain(QWidget* before, QWidget* after) const {
    QWidget* previous = before;
    const auto link = [&previous](QWidget* next) {
        // A null end is skipped, and the first row then simply starts the chain.
        if (previous && next && previous->nextInFocusChain() != next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (PseudoWorkspaceEntryRow* const entry : m_order)
        link(entry);
    link(after);
}

} // namespace pelicarte
