#pragma once

#include <cstdint>

namespace kestrix {

// Whether a lookup also considers text that merely looks like a URL or path.
enum class LinkLookupMode : uint8_t { explicitOnly, explicitAndImplicit };

} // namespace kestrix
