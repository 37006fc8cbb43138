#pragma once

#include "PelicarteCore/diagnostics/DiagnosticsServerSummary.h"
#include "PelicarteCore/services/AppStateSnapshot.h"

#include <QDateTime>
#include <QList>

namespace pelicarte {

// What other features read of the problem report: the servers' summaries and the report itself.
class DiagnosticsReading {
public:
    virtual QList<DiagnosticsServerSummary> serverSummaries() const = 0;
    // The facts with the scrubbed log and the report's text for that time.
    virtual AppStateSnapshot diagnosticsReport(const QDateTime& generatedAt) const = 0;

protected:
    ~DiagnosticsReading() = default;
};

} // namespace pelicarte
