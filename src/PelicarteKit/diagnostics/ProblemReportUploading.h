#pragma once

#include "PelicarteKit/diagnostics/ProblemReport.h"

namespace pelicarte {

// Delivers problem reports to the maker's intake.
class ProblemReportUploading {
public:
    // Returns the reference the intake gave the report; throws when it could not be delivered.
    virtual QCoro::Task<QString> upload(ProblemReport report) = 0;

protected:
    ~ProblemReportUploading() = default;
};

} // namespace pelicarte
