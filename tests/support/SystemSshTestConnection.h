#pragma once

#include "PelicarteCore/ssh/SystemSSHConnection.h"

#include <memory>

namespace pelicarte::testing {

class SshServer;

// The system-ssh connection pointed at the fixture. ssh reads the configuration of the account's
// home from the password database, not $HOME, so every ssh and scp line gets "-F <config>".
// Commands and terminals share one control master in the fixture's folder.
std::shared_ptr<SystemSSHConnection> systemSshConnection(const SshServer& server,
                                                         SystemSSHConnection::Options options = {});

} // namespace pelicarte::testing
