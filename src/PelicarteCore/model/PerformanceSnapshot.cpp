#include "PelicarteCore/model/PerformanceSnapshot.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

PerformanceSnapshot PerformanceSnapshot::fromJson(const QJsonObject& object) {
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

} // namespace pelicarte
