/*
 * Packs window requests into variant maps and reads them back. The readers share one exact type
 * check, so a value of another type counts as absent and is not converted.
 */
#include "PelicarteKit/navigation/WindowRequestInfo.h"

namespace pelicarte::WindowRequestInfo {

namespace {

template <typename T>
std::optional<T> requestInfoExact(const QVariantMap& userInfo, const QString& key) {
    const QVariant value = userInfo.value(key);
    // QVariant's own value() would turn a UUID's text into a QUuid; comparing the types first
    // refuses that. A missing key gives an invalid variant, which fails the same check.
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return *static_cast<const T*>(value.constData());
}

} // namespace

QVariantMap selection(const SidebarSelection& selection) {
    return {{selectionKey, QVariant::fromValue(selection)}};
}

std::optional<SidebarSelection> selection(const QVariantMap& userInfo) {
    return requestInfoExact<SidebarSelection>(userInfo, selectionKey);
}

QVariantMap session(const QUuid& serverId, const QString& sessionName,
                    const std::optional<QString>& socketName,
                    const std::optional<QUuid>& workspaceId) {
    QVariantMap info{
        {serverIdKey, QVariant::fromValue(serverId)},
        {sessionNameKey, sessionName},
        {socketNameKey, socketName ? QVariant(*socketName) : QVariant::fromValue(nullptr)}};
    // Unlike the socket, an absent workspace leaves its key out of the map.
    if (workspaceId)
        info.insert(workspaceIdKey, QVariant::fromValue(*workspaceId));
    return info;
}

std::optional<QUuid> uuid(const QVariantMap& userInfo, const QString& key) {
    return requestInfoExact<QUuid>(userInfo, key);
}

std::optional<QString> text(const QVariantMap& userInfo, const QString& key) {
    return requestInfoExact<QString>(userInfo, key);
}

} // namespace pelicarte::WindowRequestInfo
