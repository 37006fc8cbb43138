/*
 * Looks up a typed name in the parsed hosts, running through all aliases before any host name, and
 * returns a copy of the first hit.
 */
#include "PelicarteCore/services/SSHConfigMatch.h"

#include <algorithm>

namespace pelicarte::SSHConfigMatch {

std::optional<SSHConfigHost> match(const QString& query, const QList<SSHConfigHost>& hosts) {
    const QString wanted = query.trimmed().toLower();
    // A blank query must stop here: a host without a hostname is compared as an empty string below
    // and would match it.
    if (wanted.isEmpty())
        return std::nullopt;
    const auto find = [&](auto key) -> std::optional<SSHConfigHost> {
        const auto found = std::find_if(hosts.begin(), hosts.end(), [&](const SSHConfigHost& host) {
            return key(host).toLower() == wanted;
        });
        return found == hosts.end() ? std::nullopt : std::optional(*found);
    };
    if (auto byAlias = find([](const SSHConfigHost& host) { return host.alias; }))
        return byAlias;
    return find([](const SSHConfigHost& host) { return host.hostname.value_or(QString()); });
}

} // namespace pelicarte::SSHConfigMatch
