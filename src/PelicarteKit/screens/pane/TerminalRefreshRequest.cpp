/*
 * Turns a loosely typed variant map into a typed request, or into nothing when a value has the
 * wrong type. Types are compared exactly, so a UUID given as text is refused rather than
 * converted.
 */
#include "PelicarteKit/screens/pane/TerminalRefreshRequest.h"

namespace pelicarte {

namespace {

// Keeps a refused value apart from an accepted absence: isValid false rejects the whole request,
// while isValid true with no value means no socket name.
struct DecodedSocketName {
    bool isValid = false;
    std::optional<QString> value;
};

DecodedSocketName decodeSocketName(const QVariant& value) {
    // A key missing from the map arrives here as an invalid QVariant.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return {true, std::nullopt};
    if (value.metaType() == QMetaType::fromType<QString>())
        return {true, value.toString()};
    // A sender that stored an optional text without unwrapping it.
    if (value.metaType() == QMetaType::fromType<std::optional<QString>>())
        return {true, value.value<std::optional<QString>>()};
    return {};
}

} // namespace

std::optional<TerminalRefreshRequest>
TerminalRefreshRequest::fromUserInfo(const std::optional<QVariantMap>& userInfo) {
    if (!userInfo)
        return std::nullopt;
    const QVariant serverId = userInfo->value(QStringLiteral("serverId"));
    const QVariant sessionName = userInfo->value(QStringLiteral("sessionName"));
    if (serverId.metaType() != QMetaType::fromType<QUuid>() ||
        sessionName.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    const DecodedSocketName socket =
        decodeSocketName(userInfo->value(QStringLiteral("socketName")));
    if (!socket.isValid)
        return std::nullopt;
    return TerminalRefreshRequest{serverId.toUuid(), sessionName.toString(), socket.value};
}

} // namespace pelicarte
