#pragma once

#include "PelicarteKit/events/Published.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the screens show of the resumes on another account: the last error of each session's
// switch.
class AccountResumeReading {
public:
    // Keyed by the session's steering storage key.
    virtual const Published<QHash<QString, QString>>& resumeOnAnotherAccountErrors() const = 0;
    // The session's entry of them.
    virtual std::optional<QString>
    resumeOnAnotherAccountError(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) const = 0;

protected:
    ~AccountResumeReading() = default;
};

} // namespace pelicarte
