#pragma once

#include <string>

namespace kestrix {

// Removes every end-of-paste marker from pasted text, again and again until none is left (a
// removal can join the pieces of a new one), so the text cannot close the bracket early and run
// the rest as typed commands.
std::string removeBracketedPasteEnd(std::string text);

} // namespace kestrix
