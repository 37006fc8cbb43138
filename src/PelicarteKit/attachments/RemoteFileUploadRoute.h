#pragma once

namespace pelicarte {

// How a file reaches a session's server: the pane's own connection (the store build) or the
// system scp through the user's SSH configuration.
enum class RemoteFileUploadRoute { liveConnectionSFTP, systemSCP };

} // namespace pelicarte
