/*
 * Deletes a marker string from text until a search finds none.
 */
#include "Kestrix/view/BracketedPaste.h"

#include "Kestrix/engine/EscapeSequences.h"

namespace kestrix {

std::string removeBracketedPasteEnd(std::string text) {
    const std::string& marker = EscapeSequences::bracketedPasteEnd;
    // An empty marker would be found at 0 forever, and the loop never end.
    if (marker.empty()) {
        return text;
    }
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
        text.erase(at, marker.size());
    }
    return text;
}

} // namespace kestrix
