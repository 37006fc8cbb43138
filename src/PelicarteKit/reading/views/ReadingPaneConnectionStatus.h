#pragma once

namespace pelicarte {

// The pane's terminal connection as the readable overlay is told it.
enum class ReadingPaneConnectionStatus { connected, reconnecting, disconnected };

} // namespace pelicarte
