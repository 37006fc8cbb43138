#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace pelicarte {

// A request, posted with "PelicarteRequestRefreshSession", that the pane showing a session
// attaches it again.
struct TerminalRefreshRequest {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    // "serverId" must hold a QUuid value and "sessionName" text; "socketName" may be absent,
    // null, text or an optional text. Anything else gives no request.
    static std::optional<TerminalRefreshRequest>
    fromUserInfo(const std::optional<QVariantMap>& userInfo);

    bool operator==(const TerminalRefreshRequest&) const = default;
};

} // namespace pelicarte
