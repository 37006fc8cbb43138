/*
 * Converts the typed query results to and from JSON. A result is written as an object whose "kind"
 * names the alternative held by the variant, with the payload under a key that belongs to that
 * kind; reading looks at "kind" first and then decodes that payload. The row and status structs
 * code themselves, and the result class calls them for its nested objects and arrays. Key and kind
 * strings are spelled out separately in both directions, so a change to one side must be made to
 * the other.
 */
#include "PelicarteCore/services/LiveDebugResult.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

namespace {

// Merges several lambdas into one callable whose overloads are chosen by argument type, as
// std::visit needs. The using declaration brings in the call operators of all the bases; without
// it the call would be ambiguous.
template <typename... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Lets the template arguments be deduced from the lambdas, whose types cannot be written out.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Starts the object with its "kind"; the caller then adds the payload next to it, not in a nested
// object.
QJsonObject resultObject(const char* kind) {
    return {{QStringLiteral("kind"), QLatin1String(kind)}};
}

} // namespace

QJsonObject LiveDebugStatus::toJson() const {
    return {{QStringLiteral("appVersion"), appVersion},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("osVersion"), osVersion},
            {QStringLiteral("deviceName"), deviceName},
            {QStringLiteral("connectionState"), connectionState},
            {QStringLiteral("serverCount"), serverCount},
            {QStringLiteral("sessionCount"), sessionCount},
            {QStringLiteral("hasDeviceKey"), hasDeviceKey}};
}

LiveDebugStatus LiveDebugStatus::fromJson(const QJsonObject& object) {
    // Aggregate initialization goes by position. The five texts come first, then the two counts,
    // then the flag, as declared; a new member belongs at the same place in both lists.
    return {json::string(object, u"appVersion"),      json::string(object, u"platform"),
            json::string(object, u"osVersion"),       json::string(object, u"deviceName"),
            json::string(object, u"connectionState"), json::integer(object, u"serverCount"),
            json::integer(object, u"sessionCount"),   json::boolean(object, u"hasDeviceKey")};
}

QJsonObject LiveDebugServer::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("hostname"), hostname},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("authMethodLabel"), authMethodLabel},
                       {QStringLiteral("isDefault"), isDefault}};
    // The one optional member is added after the fixed keys, because the initializer list above
    // takes plain values.
    json::insertOptional(object, QStringLiteral("lastConnectedAt"), lastConnectedAt);
    return object;
}

LiveDebugServer LiveDebugServer::fromJson(const QJsonObject& object) {
    return {json::string(object, u"id"),         json::string(object, u"displayName"),
            json::string(object, u"hostname"),   json::integer(object, u"port"),
            json::string(object, u"username"),   json::string(object, u"authMethodLabel"),
            json::boolean(object, u"isDefault"), json::optionalString(object, u"lastConnectedAt")};
}

QJsonObject LiveDebugSessionRow::toJson() const {
    QJsonObject object{{QStringLiteral("serverDisplayName"), serverDisplayName},
                       {QStringLiteral("sessionName"), sessionName},
                       {QStringLiteral("runningSubagentCount"), runningSubagentCount}};
    json::insertOptional(object, QStringLiteral("status"), status);
    json::insertOptional(object, QStringLiteral("workingDirectory"), workingDirectory);
    return object;
}

// The two optional texts stand between the required names and the count, following the declaration
// and not the order in which toJson adds the keys. JSON key order has no effect on decoding.
LiveDebugSessionRow LiveDebugSessionRow::fromJson(const QJsonObject& object) {
    return {json::string(object, u"serverDisplayName"), json::string(object, u"sessionName"),
            json::optionalString(object, u"status"),
            json::optionalString(object, u"workingDirectory"),
            json::integer(object, u"runningSubagentCount")};
}

QJsonObject LiveDebugResult::toJson() const {
    // The visitor must accept every alternative of the variant, so adding one to Payload without a
    // lambda here fails to compile. fromJson has no such check: a kind that is missing there
    // encodes well and then throws on decoding.
    return std::visit(
        Overloaded{
            [](const Pong& pong) {
                QJsonObject object = resultObject("pong");
                object.insert(QStringLiteral("uptimeSeconds"), pong.uptimeSeconds);
                return object;
            },
            [](const LiveDebugStatus& status) {
                QJsonObject object = resultObject("status");
                // The status fields sit one level deeper, as {"kind": "status", "status": {...}},
                // whereas a pong carries its number directly beside "kind".
                object.insert(QStringLiteral("status"), status.toJson());
                return object;
            },
            [](const DeviceFingerprint& device) {
                QJsonObject object = resultObject("deviceFingerprint");
                json::insertOptional(object, QStringLiteral("fingerprint"), device.fingerprint);
                return object;
            },
            [](const Servers& servers) {
                QJsonObject object = resultObject("servers");
                // The rows are encoded one by one through the member function passed in, so a
                // change to LiveDebugServer::toJson shows up here too.
                object.insert(QStringLiteral("servers"),
                              json::arrayOf(servers.servers, &LiveDebugServer::toJson));
                return object;
            },
            [](const Text& text) {
                // Both the recent log and the diagnostics bundle arrive as this kind. The result
                // alone does not tell them apart; the query name in the response does.
                QJsonObject object = resultObject("text");
                object.insert(QStringLiteral("text"), text.text);
                return object;
            },
            [](const Sessions& sessions) {
                QJsonObject object = resultObject("sessions");
                object.insert(QStringLiteral("sessions"),
                              json::arrayOf(sessions.sessions, &LiveDebugSessionRow::toJson));
                return object;
            },
        },
        m_payload);
}

// The branches return different struct types, and the converting constructor of LiveDebugResult
// wraps each one. The kind strings must equal those passed to resultObject in toJson.
LiveDebugResult LiveDebugResult::fromJson(const QJsonObject& object) {
    const QString kind = json::string(object, u"kind");
    if (kind == QLatin1String("pong"))
        return Pong{json::integer(object, u"uptimeSeconds")};
    if (kind == QLatin1String("status"))
        return LiveDebugStatus::fromJson(json::object(object, u"status"));
    if (kind == QLatin1String("deviceFingerprint"))
        return DeviceFingerprint{json::optionalString(object, u"fingerprint")};
    if (kind == QLatin1String("servers"))
        return Servers{json::list<LiveDebugServer>(json::array(object, u"servers"),
                                                   &LiveDebugServer::fromJson)};
    if (kind == QLatin1String("text"))
        return Text{json::string(object, u"text")};
    if (kind == QLatin1String("sessions"))
        return Sessions{json::list<LiveDebugSessionRow>(json::array(object, u"sessions"),
                                                        &LiveDebugSessionRow::fromJson)};
    // Also reached by an empty kind or one in different case, since the comparisons are exact.
    throw json::DecodeError("unknown live-debug result kind: " + kind.toStdString());
}

} // namespace pelicarte
