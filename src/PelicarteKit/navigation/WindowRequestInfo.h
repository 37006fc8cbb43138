#pragma once

#include "PelicarteKit/navigation/SidebarSelection.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace pelicarte {

// The user info of the window requests that carry a map. Values are the typed values themselves:
// a UUID is a QUuid (never its text), an absent socket is the null value; readers take only the
// exact type, so "serverId" sent as text is no request at all.
namespace WindowRequestInfo {

inline const QString selectionKey = QStringLiteral("selection");
inline const QString refKey = QStringLiteral("ref");
inline const QString serverIdKey = QStringLiteral("serverId");
inline const QString sessionNameKey = QStringLiteral("sessionName");
inline const QString socketNameKey = QStringLiteral("socketName");
inline const QString workspaceIdKey = QStringLiteral("workspaceId");

// "selection" of "PelicarteOpenSidebar".
QVariantMap selection(const SidebarSelection& selection);
std::optional<SidebarSelection> selection(const QVariantMap& userInfo);

// "serverId", "sessionName" and always "socketName" (null for the default socket), with
// "workspaceId" only when given: the recover, quick-recover, refresh and fix-display requests.
QVariantMap session(const QUuid& serverId, const QString& sessionName,
                    const std::optional<QString>& socketName,
                    const std::optional<QUuid>& workspaceId = std::nullopt);

// The value under key when it is exactly a QUuid (a UUID's text is refused).
std::optional<QUuid> uuid(const QVariantMap& userInfo, const QString& key);
// The value under key when it is exactly a QString.
std::optional<QString> text(const QVariantMap& userInfo, const QString& key);

} // namespace WindowRequestInfo

} // namespace pelicarte
