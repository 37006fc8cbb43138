#pragma once

#include "PelicarteCore/services/SSHConfigHost.h"

#include <QList>

#include <optional>

namespace pelicarte::SSHConfigMatch {

// A typed host among the parsed ones: by alias first, then by host name, ignoring case.
std::optional<SSHConfigHost> match(const QString& query, const QList<SSHConfigHost>& hosts);

} // namespace pelicarte::SSHConfigMatch
