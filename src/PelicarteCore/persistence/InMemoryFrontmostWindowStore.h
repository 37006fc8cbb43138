/*
 * Keeps one optional marker in memory behind a mutex, so load and save may be called from several
 * threads; nothing is written to disk.
 */
#pragma once

#include "PelicarteCore/persistence/FrontmostWindowStoring.h"

#include <mutex>

namespace pelicarte {

class InMemoryFrontmostWindowStore : public FrontmostWindowStoring {
public:
    explicit InMemoryFrontmostWindowStore(
        std::optional<FrontmostWindowMarker> initial = std::nullopt)
        : m_marker(std::move(initial)) {}

    std::optional<FrontmostWindowMarker> load() override {
        const std::lock_guard guard(m_lock);
        return m_marker;
    }

    void save(const std::optional<FrontmostWindowMarker>& marker) override {
        const std::lock_guard guard(m_lock);
        // Saving an absent marker clears the one held.
        m_marker = marker;
    }

private:
    std::mutex m_lock;
    std::optional<FrontmostWindowMarker> m_marker;
};

} // namespace pelicarte
