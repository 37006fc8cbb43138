#include "PelicarteCore/model/AdditiveSessionTarget.h"

namespace pelicarte {

namespace {

SessionNavigationTarget additiveAsNavigation(const AdditiveSessionTarget& target) {
    return {target.serverId, target.sessionName, target.socketName, target.title};
}

} // namespace

QJsonObject AdditiveSessionTarget::toJson() const {
    return additiveAsNavigation(*this).toJson();
}

AdditiveSessionTarget AdditiveSessionTarget::fromJson(const QJsonObject& object) {
    const SessionNavigationTarget read = SessionNavigationTarget::fromJson(object);
    return {read.serverId, read.sessionName, read.socketName, read.title};
}

size_t qHash(const AdditiveSessionTarget& target, size_t seed) {
    return qHash(additiveAsNavigation(target), seed);
}

} // namespace pelicarte
