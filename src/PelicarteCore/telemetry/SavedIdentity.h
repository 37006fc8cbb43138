#pragma once

#include <QString>

namespace pelicarte {

// A saved server's host and user, scrubbed from what telemetry sends.
struct SavedIdentity {
    QString hostname;
    QString username;
};

} // namespace pelicarte
