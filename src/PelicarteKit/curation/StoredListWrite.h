/*
 * Keeps its own list and a share of the store, so the write can run later on another thread.
 */
#pragma once

#include "PelicarteKit/curation/ListWrite.h"

#include "PelicarteCore/persistence/ListStoring.h"

#include <QList>

#include <memory>

namespace pelicarte {

// The list's write through its store.
template <typename T> class StoredListWrite final : public ListWrite {
public:
    // The store must not be null, as write() calls it directly.
    StoredListWrite(std::shared_ptr<ListStoring<T>> store, QList<T> list)
        : m_store(std::move(store)), m_list(std::move(list)) {}
    void write() const override { m_store->saveAll(m_list); }

private:
    const std::shared_ptr<ListStoring<T>> m_store;
    const QList<T> m_list;
};

} // namespace pelicarte
