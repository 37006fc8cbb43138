#pragma once

namespace pelicarte {

// What a server said when asked whether one session still exists.
enum class SessionAliveness { alive, gone, unknown };

} // namespace pelicarte
