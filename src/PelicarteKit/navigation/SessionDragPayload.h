#pragma once

#include "PelicarteCore/model/AdditiveSessionTarget.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"

#include <QString>

#include <memory>
#include <optional>

class QMimeData;

namespace pelicarte {

// The drag and drop form of the two session items: each travels as its JSON under one content
// type of its own and under nothing else (no text, no URL), so a drop target that accepts one
// type never receives the other.
namespace SessionDragPayload {

inline const QString moveFormat = QStringLiteral("com.norvanta.pelicarte.session-move");
inline const QString additiveFormat = QStringLiteral("com.norvanta.pelicarte.session-additive");

std::unique_ptr<QMimeData> mimeData(const SessionNavigationTarget& target);
std::unique_ptr<QMimeData> mimeData(const AdditiveSessionTarget& target);

// None when the data lack the type or its JSON does not read.
std::optional<SessionNavigationTarget> moveTarget(const QMimeData& data);
std::optional<AdditiveSessionTarget> additiveTarget(const QMimeData& data);

} // namespace SessionDragPayload

} // namespace pelicarte
