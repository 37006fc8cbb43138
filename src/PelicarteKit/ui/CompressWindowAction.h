#pragma once

#include <functional>

namespace pelicarte {

// Tucks the session window in front down to its title bar; offered only while its agent works.
struct CompressWindowAction {
    std::function<void()> perform;
};

// The focused-value entry "Compress Window" reads.
struct CompressWindowActionKey {
    using Value = CompressWindowAction;
    static constexpr const char* name = "compressWindowAction";
};

} // namespace pelicarte
