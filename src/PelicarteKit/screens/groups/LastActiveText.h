#pragma once

#include <QDateTime>
#include <QString>

namespace pelicarte {

// The two forms of a session's last activity in its tooltip, in the user's locale.
namespace LastActiveText {

// In words, with named forms where the language has them: "yesterday", "3 hours ago".
QString relative(const QDateTime& then, const QDateTime& now);
// An abbreviated date with a short time of day: "Dec 18, 2026, 4:05 PM".
QString absolute(const QDateTime& then);

} // namespace LastActiveText

} // namespace pelicarte
