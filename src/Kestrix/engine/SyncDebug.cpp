/*
 * Reads the environment on the first call and keeps the answer, so changing the variable later has
 * no effect.
 */
#include "Kestrix/engine/SyncDebug.h"

#include <cstdlib>
#include <string_view>

namespace kestrix {

bool SyncDebug::isEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("KESTRIX_SYNC_DEBUG");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return enabled;
}

} // namespace kestrix
