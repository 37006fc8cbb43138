/*
 * Scans typed text for a character other than space or tab; empty text counts as blank.
 */
#include "PelicarteKit/screens/settings/BlankDraft.h"

#include <algorithm>

namespace pelicarte {

bool isBlankDraft(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace pelicarte
