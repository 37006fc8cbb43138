#pragma once

#include <cstdint>

namespace pelicarte {

// Tells the current attach of a terminal channel from superseded ones.
class AttachGenerationGate {
public:
    std::uint64_t claim() { return ++m_current; }
    bool isCurrent(std::uint64_t generation) const { return generation == m_current; }
    std::uint64_t currentGeneration() const { return m_current; }

private:
    std::uint64_t m_current = 0;
};

} // namespace pelicarte
