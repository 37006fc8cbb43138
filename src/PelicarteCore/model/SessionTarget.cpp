/*
 * Holds the JSON and hash code shared by the session target types, as template bodies compiled
 * here for two kinds. Kind never enters the JSON or the hash, so targets of different kinds with
 * equal fields give the same output.
 */
#include "PelicarteCore/model/SessionTarget.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/AdditiveSessionTarget.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"

#include <QHashFunctions>

namespace pelicarte {

namespace {

// Mixes in presence before text, so a title of "" and no title feed the hash differently although
// they hold the same characters.
size_t sessionTargetHashOptional(size_t seed, const std::optional<QString>& text) {
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, quint8(text.has_value() ? 1 : 0));
    return text ? combine(seed, *text) : seed;
}

} // namespace

template <typename Kind> QJsonObject SessionTarget<Kind>::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("title"), title);
    return object;
}

template <typename Kind>
SessionTarget<Kind> SessionTarget<Kind>::fromJson(const QJsonObject& object) {
    // Socket name and title have the same type, so only their position keeps them apart.
    return {json::uuid(object, u"serverId"), json::string(object, u"sessionName"),
            json::optionalString(object, u"socketName"), json::optionalString(object, u"title")};
}

template <typename Kind> size_t qHash(const SessionTarget<Kind>& target, size_t seed) {
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, target.serverId);
    seed = combine(seed, target.sessionName);
    seed = sessionTargetHashOptional(seed, target.socketName);
    return sessionTargetHashOptional(seed, target.title);
}

// The header only declares these bodies, so another kind needs both a struct and a qHash
// instantiation here, or its users fail to link.
template struct SessionTarget<SessionNavigationKind>;
template struct SessionTarget<AdditiveSessionKind>;
template size_t qHash(const SessionNavigationTarget& target, size_t seed);
template size_t qHash(const AdditiveSessionTarget& target, size_t seed);

} // namespace pelicarte
