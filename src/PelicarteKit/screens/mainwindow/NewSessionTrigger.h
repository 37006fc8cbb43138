#pragma once

#include <QUuid>

#include <optional>

namespace pelicarte {

class SessionCreationAsking;
class SessionCreationReading;
class WindowEventBus;
class WindowFocus;
class SavedServersReading;

// The New Session command of one main window: starts a session on the window's server (the one its
// terminal shows), else the recent, the default or the first configured server, and opens it in
// that window once it exists. Nothing without servers; a failure shows only in the server's
// connection state. Each call runs on its own.
namespace NewSessionTrigger {

// The server a new session of this window goes to; none without configured servers.
std::optional<QUuid> chooseServer(const SessionCreationReading& creation,
                                  const SavedServersReading& savedServers,
                                  const WindowFocus& focus);
void run(const SessionCreationReading& creation, SessionCreationAsking& creationAsking,
         const SavedServersReading& savedServers, WindowEventBus& bus, const WindowFocus& focus);

} // namespace NewSessionTrigger

} // namespace pelicarte
