#include "PelicarteCore/dispatch/SessionIdentityText.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QString sessionIdentityText(const QUuid& serverId, const std::optional<QString>& socketName,
                            const QString& sessionName) {
    return json::uuidText(serverId) + QLatin1Char('|') + socketName.value_or(QString()) +
           QLatin1Char('|') + sessionName;
}

} // namespace pelicarte
