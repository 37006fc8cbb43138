/*
 * Converts a marker to and from a JSON object whose one known key names the case, "main" or
 * "session". The constructor is private, so other code, like fromJson here, builds markers through
 * the two factories.
 */
#include "PelicarteCore/persistence/FrontmostWindowMarker.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

FrontmostWindowMarker::FrontmostWindowMarker(Kind kind, QString identity)
    : m_kind(kind), m_identity(std::move(identity)) {}

FrontmostWindowMarker FrontmostWindowMarker::session(QString identity) {
    return {Kind::session, std::move(identity)};
}

FrontmostWindowMarker FrontmostWindowMarker::main() {
    // The identity is left empty, so any two main markers compare equal.
    return {Kind::main, QString()};
}

QJsonObject FrontmostWindowMarker::toJson() const {
    if (m_kind == Kind::main)
        return {{QStringLiteral("main"), QJsonObject()}};
    return {{QStringLiteral("session"), QJsonObject{{QStringLiteral("_0"), m_identity}}}};
}

FrontmostWindowMarker FrontmostWindowMarker::fromJson(const QJsonObject& object) {
    const bool hasSession = object.contains(u"session");
    const bool hasMain = object.contains(u"main");
    // Equal flags mean both keys or neither. Unknown keys are not counted: {"main": {}, "x": 1}
    // still decodes as main.
    if (hasSession == hasMain)
        throw json::DecodeError("Invalid number of keys found, expected one.");
    if (hasMain) {
        json::object(object, u"main");
        return main();
    }
    return session(json::string(json::object(object, u"session"), u"_0"));
}

} // namespace pelicarte
