#pragma once

#include <QString>

#include <stdexcept>

namespace pelicarte {

// The registry of running copies cannot be used (its folder is a link, belongs to another user,
// cannot be made or written), so whether another copy runs is unknown.
class InstanceRegistryError : public std::runtime_error {
public:
    explicit InstanceRegistryError(const QString& reason);

    const QString& reason() const { return m_reason; }
    // "Pelicarte could not check for another running copy: <reason>"
    QString message() const;
    // The message on standard error and as an error in the shared log; the caller then exits
    // with a status other than 0.
    void report() const;

private:
    QString m_reason;
};

} // namespace pelicarte
