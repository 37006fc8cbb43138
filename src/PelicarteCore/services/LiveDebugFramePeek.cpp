/*
 * Decodes an incoming frame just far enough to tell its type, or fully into a request or a
 * proposal. Both paths share one parser that turns away oversized frames before reading them. A
 * frame that fails yields an empty result, not an exception.
 */
#include "PelicarteCore/services/LiveDebugFramePeek.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace {

void logDropped(const QString& why) {
    DiagnosticLog::shared().warning(QStringLiteral("live-debug"),
                                    QStringLiteral("dropped a frame: ") + why);
}

// Nothing for an oversized frame, broken JSON or JSON that is no object; only the oversized one is
// logged.
std::optional<QJsonObject> frameObject(const QByteArray& frame) {
    if (frame.size() > LiveDebugFramePeek::maxFrameBytes) {
        logDropped(QStringLiteral("%1 bytes, over %2")
                       .arg(frame.size())
                       .arg(LiveDebugFramePeek::maxFrameBytes));
        return std::nullopt;
    }
    try {
        const QJsonValue value = json::parse(frame);
        if (value.isObject())
            return value.toObject();
    } catch (const json::DecodeError&) {
    }
    return std::nullopt;
}

// The empty route has no id; this overload is preferred to the template below, which would need
// one.
qsizetype idSize(std::monostate) {
    return 0;
}
// Counted in UTF-8 bytes, not characters: "é" is 2.
template <typename Message> qsizetype idSize(const Message& message) {
    return message.id.toUtf8().size();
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
    Route route;
    try {
        // Whatever is not typed as a proposal, a missing type included, is tried as a request.
        if (object->value(QStringLiteral("type")) == QLatin1String(liveDebugMutationProposalType))
            route = LiveDebugMutationProposal::fromJson(*object);
        else
            route = LiveDebugRequest::fromJson(*object);
    } catch (const json::DecodeError&) {
        return {};
    }
    const qsizetype idBytes =
        std::visit([](const auto& message) { return idSize(message); }, route);
    if (idBytes > maxIdBytes) {
        logDropped(QStringLiteral("its id is %1 bytes, over %2").arg(idBytes).arg(maxIdBytes));
        return {};
    }
    return route;
}

} // namespace pelicarte
