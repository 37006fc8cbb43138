#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/SSHConnection.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// A connection that runs every command on one path, ending it as soon as its output passes the
// ceiling when there is one, instead of reading it all first.
class BoundedSSHConnection : public SSHConnection {
protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) final;
    QCoro::Task<QString> doRunCommandWithOutputCeiling(QString command, qint64 maxOutputBytes,
                                                       CancellationToken cancellation) final;
    virtual QCoro::Task<QString> runBounded(QString command, std::optional<qint64> maxOutputBytes,
                                            CancellationToken cancellation) = 0;
};

} // namespace pelicarte
