#pragma once

#include "PelicarteCore/persistence/ListStoring.h"

#include <mutex>

namespace pelicarte {

// The in-memory twin of a list store: same interface, no file, never fails.
template <typename T> class InMemoryListStore : public ListStoring<T> {
public:
    explicit InMemoryListStore(QList<T> initial = {}) : m_entries(std::move(initial)) {}

    QList<T> loadAll() override {
        const std::lock_guard guard(m_lock);
        return m_entries;
    }

    void saveAll(const QList<T>& entries) override {
        const std::lock_guard guard(m_lock);
        m_entries = entries;
    }

private:
    std::mutex m_lock;
    QList<T> m_entries;
};

} // namespace pelicarte
