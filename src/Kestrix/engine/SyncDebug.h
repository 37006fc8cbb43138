#pragma once

namespace kestrix {

// The synchronized-output trace switch: on when KESTRIX_SYNC_DEBUG is exactly "1", read once per
// process.
struct SyncDebug {
    static bool isEnabled();
};

} // namespace kestrix
