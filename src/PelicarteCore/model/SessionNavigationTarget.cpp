/*
 * Turns a navigation target into JSON and back, and hashes it over the four fields that equality
 * compares. Both optionals are left out of the JSON when absent and come back absent.
 */
#include "PelicarteCore/model/SessionNavigationTarget.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QHashFunctions>

namespace pelicarte {

namespace {

// The presence byte keeps an absent text and an empty one apart: the first mixes in only 0, the
// second mixes in 1 and then the empty string.
size_t navigationTargetHashOptional(size_t seed, const std::optional<QString>& text) {
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, quint8(text.has_value() ? 1 : 0));
    return text ? combine(seed, *text) : seed;
}

} // namespace

QJsonObject SessionNavigationTarget::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("title"), title);
    return object;
}

SessionNavigationTarget SessionNavigationTarget::fromJson(const QJsonObject& object) {
    // Values are matched to fields by position, so their order must follow the struct's
    // declaration.
    return {json::uuid(object, u"serverId"), json::string(object, u"sessionName"),
            json::optionalString(object, u"socketName"), json::optionalString(object, u"title")};
}

size_t qHash(const SessionNavigationTarget& target, size_t seed) {
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, target.serverId);
    seed = combine(seed, target.sessionName);
    seed = navigationTargetHashOptional(seed, target.socketName);
    return navigationTargetHashOptional(seed, target.title);
}

} // namespace pelicarte
