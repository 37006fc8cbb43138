#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace pelicarte {

// One problem report for the maker's intake.
struct ProblemReport {
    QString appName;
    QString taskDescription;
    QString problemDescription;
    QString technicalDetails;
};

} // namespace pelicarte
