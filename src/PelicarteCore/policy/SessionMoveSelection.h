#pragma once

#include <QList>
#include <QSet>

namespace pelicarte::SessionMoveSelection {

// A right-click on a selected row moves the whole selection; on any other row, only that row.
template <typename Item> QList<Item> targets(const Item& rightClicked, const QSet<Item>& selected) {
    if (selected.contains(rightClicked))
        return selected.values();
    return {rightClicked};
}

} // namespace pelicarte::SessionMoveSelection
