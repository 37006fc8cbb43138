#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace pelicarte {

// One problem report for the maker's intake.
struct ProblemReport {
    QString appName;
    QString taskDescription;
    QString problemDescription;
    QString technicalDetails;
};

// Delivers a report and returns the reference the intake gave it; throws when it could not.
using ProblemReportUpload = std::function<QCoro::Task<QString>(ProblemReport)>;

} // namespace pelicarte
