#pragma once

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

namespace pelicarte {

// Recognises "--version" / "-v" and words the short report printed before anything else starts.
namespace VersionCLI {

using DateFormatter = std::function<QString(const QDateTime&)>;

const QStringList& flags();
bool wantsVersion(const QStringList& arguments);

// "yyyy-MM-dd HH:mm:ss" in the local time zone, fixed digits whatever the user's locale.
const DateFormatter& defaultDateFormatter();

QString report(const QString& shortVersion, const QString& build, const QString& executablePath,
               const std::optional<QDateTime>& builtAt, const DateFormatter& dateFormatter);

} // namespace VersionCLI
} // namespace pelicarte
