#pragma once

#include <QString>

namespace pelicarte {

// The build's date, commit date and short commit hash, stamped when the program is built.
namespace BuildInfo {

QString buildDate();
QString commitDate();
QString commitSha();

// "Built <date> <hh:mm>[ · <sha>]", or "Built (development)" when neither date is stamped.
QString displayLine(const QString& buildDate, const QString& commitDate, const QString& commitSha);
QString displayLine();

} // namespace BuildInfo
} // namespace pelicarte
