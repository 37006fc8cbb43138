#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// Where the diagnostic log telemetry reads lies, asked afresh at each sweep.
class TelemetryLogLocating {
public:
    // The file the log writes now, absent when it writes none.
    virtual std::optional<QString> currentLogFile() const = 0;
    // The folder of the log's files, crash markers included.
    virtual std::optional<QString> logDirectory() const = 0;

protected:
    ~TelemetryLogLocating() = default;
};

} // namespace pelicarte
