/*
 * Counts transfers per endpoint key under one mutex, with a guard object that calls begin when
 * built and end when destroyed, so overlapping transfers keep a key active until the last one
 * ends.
 */
#include "PelicarteCore/channel/HeavyTransferRegistry.h"

namespace pelicarte {

HeavyTransferRegistry& HeavyTransferRegistry::shared() {
    static HeavyTransferRegistry registry;
    return registry;
}

void HeavyTransferRegistry::begin(const QString& endpointKey) {
    const std::lock_guard guard(m_lock);
    ++m_inFlightCounts[endpointKey];
}

void HeavyTransferRegistry::end(const QString& endpointKey) {
    const std::lock_guard guard(m_lock);
    const int remaining = m_inFlightCounts.value(endpointKey, 0) - 1;
    // From 2 the count falls to 1 and is stored; from 1 it falls to 0 and the key goes, so idle
    // endpoints take no room.
    if (remaining < 1)
        m_inFlightCounts.remove(endpointKey);
    else
        m_inFlightCounts.insert(endpointKey, remaining);
}

bool HeavyTransferRegistry::isActive(const QString& endpointKey) const {
    const std::lock_guard guard(m_lock);
    return m_inFlightCounts.value(endpointKey, 0) > 0;
}

HeavyTransferRegistry::Transfer::Transfer(HeavyTransferRegistry& registry,
                                          std::optional<QString> key)
    : m_registry(registry), m_key(std::move(key)) {
    if (m_key)
        m_registry.begin(*m_key);
}

HeavyTransferRegistry::Transfer::~Transfer() {
    if (m_key)
        m_registry.end(*m_key);
}

} // namespace pelicarte
