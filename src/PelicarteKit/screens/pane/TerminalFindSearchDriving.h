#pragma once

#include <QString>

#include <cstdint>

namespace pelicarte {

// The emulator's own search, as the find bar drives it: a step is refused (false) once the
// buffer moved past the revision the count was taken at.
class TerminalFindSearchDriving {
public:
    virtual ~TerminalFindSearchDriving() = default;
    virtual bool findNext(const QString& text, std::uint64_t revision) = 0;
    virtual bool findPrevious(const QString& text, std::uint64_t revision) = 0;
    // Removes the emulator's current search highlight.
    virtual void clearSearch() = 0;
};

} // namespace pelicarte
