#include "PelicarteCore/ssh/BoundedSSHConnection.h"

namespace pelicarte {

QCoro::Task<QString> BoundedSSHConnection::doRunCommand(QString command,
                                                        CancellationToken cancellation) {
    return runBounded(std::move(command), std::nullopt, std::move(cancellation));
}

QCoro::Task<QString>
BoundedSSHConnection::doRunCommandWithOutputCeiling(QString command, qint64 maxOutputBytes,
                                                    CancellationToken cancellation) {
    return runBounded(std::move(command), maxOutputBytes, std::move(cancellation));
}

} // namespace pelicarte
