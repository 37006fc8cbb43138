#pragma once

#include "PelicarteCore/ssh/InProcessSSHConnection.h"

#include <memory>

namespace pelicarte::testing {

class SshServer;

// The application's own libssh connection to the fixture, by the key user's key, trusting any
// host key: its commands run in the long-lived shell it keeps on the server.
std::shared_ptr<InProcessSSHConnection> inProcessSshConnection(const SshServer& server);

} // namespace pelicarte::testing
