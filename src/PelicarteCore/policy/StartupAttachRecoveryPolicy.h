#pragma once

#include <QString>

namespace pelicarte {

class SSHError;

// Tells a failed first attach that may pass by itself (arm connectivity recovery) from a final
// one.
struct StartupAttachRecoveryPolicy {
    static bool shouldArmRecovery(const SSHError& error);
    static bool shouldArmRecovery(const QString& rawMessage);
};

} // namespace pelicarte
