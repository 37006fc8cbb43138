#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// Deputies are always-on agents in sessions "agent-<slug>" on the socket "kcstartup".
namespace DeputySessionFilter {

inline const QString socketName = QStringLiteral("kcstartup");
inline const QString sessionNamePrefix = QStringLiteral("agent-");

// The slug must be groups of letters or numbers joined by single dashes.
bool isDeputySession(const std::optional<QString>& socketName, const QString& sessionName);
// The text after the prefix when there is one; checks neither socket nor characters.
std::optional<QString> slug(const QString& sessionName);
// "night-owl" gives "Night Owl".
QString fallbackDisplayName(const QString& slug);

} // namespace DeputySessionFilter

} // namespace pelicarte
