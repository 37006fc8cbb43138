#include "PelicarteKit/groups/EntryRowList.h"

#include <QVBoxLayout>

namespace pelicarte {

EntryRowList::EntryRowList(const PseudoWorkspaceEntryRow::Environment& environment, QWidget* owner,
                           QVBoxLayout* layout)
    : m_environment(environment), m_owner(owner), m_layout(layout) {}

void EntryRowList::show(const QList<SessionRef>& refs, const OptionsFor& optionsFor,
                        QWidget* before, QWidget* after) {
    QHash<QString, PseudoWorkspaceEntryRow*> kept;
    QList<PseudoWorkspaceEntryRow*> order;
    kept.reserve(refs.size());
    order.reserve(refs.size());
    for (const SessionRef& ref : refs) {
        const QString id = ref.id();
        if (kept.contains(id))
            continue;
        PseudoWorkspaceEntryRow* row = m_rows.take(id);
        if (row)
            row->setEntry(ref, optionsFor(ref));
        else
            row = new PseudoWorkspaceEntryRow(m_environment, ref, optionsFor(ref), m_owner);
        kept.insert(id, row);
        order.append(row);
    }
    // The rows of sessions gone from the list leave the layout as they are deleted.
    QList<PseudoWorkspaceEntryRow*> placed;
    placed.reserve(m_order.size());
    for (PseudoWorkspaceEntryRow* const row : std::as_const(m_order))
        if (!m_rows.contains(row->ref().id()))
            placed.append(row);
    qDeleteAll(m_rows);
    m_rows = std::move(kept);
    if (order == m_order)
        return;
    // Moving a widget in a box layout shifts every item after it: only rows out of place move,
    // and only links of the focus chain that change are set (each walks the window's chain).
    QWidget* previous = before;
    const auto chain = [&previous](QWidget* next) {
        if (previous && next && previous->nextInFocusChain() != next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (qsizetype index = 0; index < order.size(); ++index) {
        PseudoWorkspaceEntryRow* const row = order[index];
        if (placed.value(index) != row) {
            placed.removeOne(row);
            placed.insert(index, row);
            m_layout->insertWidget(static_cast<int>(index), row);
        }
        chain(row);
    }
    chain(after);
    m_order = std::move(order);
}

} // namespace pelicarte
