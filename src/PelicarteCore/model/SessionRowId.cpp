#include "PelicarteCore/model/SessionRowId.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QString sessionRowId(const QUuid& serverId, const std::optional<QString>& socketName,
                     const QString& tmuxSessionName) {
    return json::uuidText(serverId) + QLatin1Char('|') + socketName.value_or(QString()) +
           QLatin1Char('|') + tmuxSessionName;
}

} // namespace pelicarte
