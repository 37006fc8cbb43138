/*
 * Reads and writes one set of session counts as a JSON object. Both directions spell out the same
 * key names, so a renamed or added count has to change in both.
 */
#include "PelicarteCore/model/PerformanceSnapshot.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

PerformanceSnapshot PerformanceSnapshot::fromJson(const QJsonObject& object) {
    // Designated initialisers must follow the declaration order, so a field moved in the struct
    // has to move here as well.
    return {.timestamp = json::isoDate(object, u"timestamp"),
            .waitingForYou = json::integer(object, u"waitingForYou"),
            .inProgress = json::integer(object, u"inProgress"),
            .broken = json::integer(object, u"broken"),
            .detached = json::integer(object, u"detached"),
            .starred = json::integer(object, u"starred"),
            .totalSessions = json::integer(object, u"totalSessions"),
            .started = json::optionalInteger(object, u"started"),
            .completed = json::optionalInteger(object, u"completed")};
}

QJsonObject PerformanceSnapshot::toJson() const {
    QJsonObject object{{QStringLiteral("timestamp"), json::isoDateText(timestamp)},
                       {QStringLiteral("waitingForYou"), waitingForYou},
                       {QStringLiteral("inProgress"), inProgress},
                       {QStringLiteral("broken"), broken},
                       {QStringLiteral("detached"), detached},
                       {QStringLiteral("starred"), starred},
                       {QStringLiteral("totalSessions"), totalSessions}};
    const auto number = [](qint64 value) { return QJsonValue(value); };
    // Each count is handled on its own: a snapshot with only "started" set writes only that key.
    // Keeping the two present or absent together is up to whoever fills the snapshot.
    json::insertOptional(object, QStringLiteral("started"), started, number);
    json::insertOptional(object, QStringLiteral("completed"), completed, number);
    return object;
}

} // namespace pelicarte
