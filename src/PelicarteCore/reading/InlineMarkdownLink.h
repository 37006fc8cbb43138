#pragma once

#include <QtGlobal>

namespace pelicarte {

// Where the parts of "[text](target)" sit in a character list.
struct InlineMarkdownLink {
    qsizetype textStart = 0;   // just after "["
    qsizetype textEnd = 0;     // the "]"
    qsizetype targetStart = 0; // just after "("
    qsizetype targetEnd = 0;   // the closing ")"
    qsizetype end = 0;         // just after the closing ")"

    bool operator==(const InlineMarkdownLink&) const = default;
};

} // namespace pelicarte
