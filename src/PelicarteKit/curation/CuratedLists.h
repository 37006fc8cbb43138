#pragma once

#include "PelicarteKit/curation/StoredListWrite.h"

#include "PelicarteCore/persistence/ListStoring.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace pelicarte::curatedlists {

// The curated lists compare sockets exactly: an absent socket and "" are two sessions.
template <typename Entry>
bool isSameSession(const Entry& entry, const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) {
    return entry.serverId == serverId && entry.tmuxSessionName == sessionName &&
           entry.socketName == socketName;
}

template <typename Entry>
auto sameSessionAs(const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) {
    return [serverId, sessionName, socketName](const Entry& entry) {
        return isSameSession(entry, serverId, sessionName, socketName);
    };
}

// The whole-list write through the store; none without a store, as nothing is then written.
template <typename T>
std::shared_ptr<const ListWrite> writerOf(const std::shared_ptr<ListStoring<T>>& store,
                                          const QList<T>& list) {
    if (!store)
        return nullptr;
    return std::make_shared<StoredListWrite<T>>(store, list);
}

// The store's list; nothing without a store or when it cannot be read.
template <typename T>
std::optional<QList<T>> loadedList(const std::shared_ptr<ListStoring<T>>& store) {
    if (!store)
        return std::nullopt;
    try {
        return store->loadAll();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The store's list, empty when it cannot be read; nothing without a store, which leaves the
// list in memory untouched.
template <typename T>
std::optional<QList<T>> storedOrEmpty(const std::shared_ptr<ListStoring<T>>& store) {
    if (!store)
        return std::nullopt;
    return loadedList(store).value_or(QList<T>());
}

// Newest first, equal dates in stored order.
template <typename T, typename Date> QList<T> newestFirst(QList<T> list, Date T::*date) {
    std::stable_sort(list.begin(), list.end(),
                     [date](const T& a, const T& b) { return a.*date > b.*date; });
    return list;
}

// Writes a seeded list; a failure leaves the seed in memory only.
template <typename T>
void saveSeed(const std::shared_ptr<ListStoring<T>>& store, const QList<T>& seeded) {
    try {
        store->saveAll(seeded);
    } catch (const std::exception&) {
    }
}

} // namespace pelicarte::curatedlists
