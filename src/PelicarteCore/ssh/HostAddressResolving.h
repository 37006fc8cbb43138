#pragma once

#include <QString>

#include <vector>

namespace pelicarte {

// The numeric addresses of a server name, in the order to try them; empty when the name does not
// resolve. Asked on a session's own thread.
class HostAddressResolving {
public:
    virtual std::vector<QString> addresses(const QString& hostname) const = 0;

protected:
    ~HostAddressResolving() = default;
};

} // namespace pelicarte
