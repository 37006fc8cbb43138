#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the diagnostics tab asks of the problem report.
class DiagnosticsAsking {
public:
    // Sends the report with the user's note and returns the intake's reference; throws what the
    // upload throws.
    virtual QCoro::Task<QString> sendDiagnosticsBundle(QString note) = 0;

protected:
    ~DiagnosticsAsking() = default;
};

} // namespace pelicarte
