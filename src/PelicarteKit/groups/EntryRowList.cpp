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
    qDeleteAll(m_rows);
    m_rows = std::move(kept);
    if (order == m_order)
        return;
    QWidget* previous = before;
    // Walking the focus chain costs a pass over the window: only links that change are set.
    const auto chain = [&previous](QWidget* next) {
        if (previous && next && previous->nextInFocusChain() != next)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (qsizetype index = 0; index < order.size(); ++index) {
        m_layout->insertWidget(static_cast<int>(index), order[index]);
        chain(order[index]);
    }
    chain(after);
    m_order = std::move(order);
}

} // namespace pelicarte
