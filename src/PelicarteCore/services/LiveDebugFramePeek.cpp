#include "PelicarteCore/services/LiveDebugFramePeek.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace {

std::optional<QJsonObject> frameObject(const QByteArray& frame) {
    try {
        const QJsonValue value = json::parse(frame);
        if (value.isObject())
            return value.toObject();
    } catch (const json::DecodeError&) {
    }
    return std::nullopt;
}

} // namespace

LiveDebugFramePeek LiveDebugFramePeek::peek(const QByteArray& frame) {
    const auto object = frameObject(frame);
    if (!object || !object->value(QStringLiteral("type")).isString())
        return {};
    return {object->value(QStringLiteral("type")).toString()};
}

LiveDebugFramePeek::Route LiveDebugFramePeek::route(const QByteArray& frame) {
    const auto object = frameObject(frame);
    if (!object)
        return {};
    try {
        if (object->value(QStringLiteral("type")) == QLatin1String(liveDebugMutationProposalType))
            return LiveDebugMutationProposal::fromJson(*object);
        return LiveDebugRequest::fromJson(*object);
    } catch (const json::DecodeError&) {
        return {};
    }
}

} // namespace pelicarte
