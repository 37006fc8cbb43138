#include "PelicarteCore/model/SessionRowId.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QStringBuilder>

namespace pelicarte {

QString sessionRowId(const QUuid& serverId, const std::optional<QString>& socketName,
                     const QString& tmuxSessionName) {
    // Built in one allocation: every group and row asks for ids on each refresh.
    return json::uuidText(serverId) % QLatin1Char('|') % socketName.value_or(QString()) %
           QLatin1Char('|') % tmuxSessionName;
}

} // namespace pelicarte
