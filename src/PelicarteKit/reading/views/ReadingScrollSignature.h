#pragma once

#include "PelicarteCore/reading/ReadingRenderFingerprint.h"

namespace pelicarte {

// What the conversation and the raw transcript watch to decide when to follow their tails.
struct ReadingScrollSignature {
    ReadingRenderFingerprint renderFingerprint;
    bool showTyping = false;
    bool operator==(const ReadingScrollSignature&) const = default;
};

} // namespace pelicarte
