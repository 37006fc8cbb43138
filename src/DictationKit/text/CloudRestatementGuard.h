#pragma once

#include <QString>

namespace dictation {

// Drops what a new cloud final restates of the text typed just before it.
namespace CloudRestatementGuard {

inline constexpr int minOverlapChars = 12;
inline constexpr int lookbackChars = 200;

struct Typing {
    const QString& typedSoFar;
    const QString& candidate;
};

// The part of the candidate still to type, possibly empty.
QString newSegmentToType(Typing typing);

} // namespace CloudRestatementGuard
} // namespace dictation
