/*
 * Sets the two replaceable paste markers to ESC [ 200 ~ and ESC [ 201 ~.
 */
#include "Kestrix/engine/EscapeSequences.h"

namespace kestrix {

std::string EscapeSequences::bracketedPasteStart = "\x1b[200~";
std::string EscapeSequences::bracketedPasteEnd = "\x1b[201~";

} // namespace kestrix
