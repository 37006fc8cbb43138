/*
 * Writes a session item as compact JSON under its own content type and reads it back. One writer
 * and one reader serve both items; the overloads differ only in the target type and the format
 * they pass, and that format keeps a move from being read as an additive item.
 */
#include "PelicarteKit/navigation/SessionDragPayload.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonDocument>
#include <QMimeData>

namespace pelicarte::SessionDragPayload {

namespace {

std::unique_ptr<QMimeData> dragPayloadWith(const QString& format, const QJsonObject& object) {
    auto data = std::make_unique<QMimeData>();
    data->setData(format, QJsonDocument(object).toJson(QJsonDocument::Compact));
    return data;
}

template <typename Target>
std::optional<Target> dragPayloadRead(const QMimeData& data, const QString& format) {
    if (!data.hasFormat(format))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.data(format), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // Well-formed JSON can still fail to decode as a target; that exception ends here, so the
    // caller sees none, just as for a missing format.
    try {
        return Target::fromJson(document.object());
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

} // namespace

std::unique_ptr<QMimeData> mimeData(const SessionNavigationTarget& target) {
    return dragPayloadWith(moveFormat, target.toJson());
}

std::unique_ptr<QMimeData> mimeData(const AdditiveSessionTarget& target) {
    return dragPayloadWith(additiveFormat, target.toJson());
}

std::optional<SessionNavigationTarget> moveTarget(const QMimeData& data) {
    return dragPayloadRead<SessionNavigationTarget>(data, moveFormat);
}

std::optional<AdditiveSessionTarget> additiveTarget(const QMimeData& data) {
    return dragPayloadRead<AdditiveSessionTarget>(data, additiveFormat);
}

} // namespace pelicarte::SessionDragPayload
