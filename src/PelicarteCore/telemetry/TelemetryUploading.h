#pragma once

#include "PelicarteCore/telemetry/TelemetryUploadOutcome.h"

#include <QByteArray>

#include <QCoroTask>

namespace pelicarte {

// Where the reporter's encoded payloads go, one at a time.
class TelemetryUploading {
public:
    virtual QCoro::Task<TelemetryUploadOutcome> upload(QByteArray payload) = 0;

protected:
    ~TelemetryUploading() = default;
};

} // namespace pelicarte
