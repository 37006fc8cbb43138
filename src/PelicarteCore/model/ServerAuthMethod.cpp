/*
 * Maps each login method between its enum value, its user-facing name, its JSON form and its hash.
 * One table drives both JSON directions: toJson looks up a row by kind, and fromJson scans the
 * rows for the key that is present.
 */
#include "PelicarteCore/model/ServerAuthMethod.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/ValueHash.h"

#include <array>
#include <optional>

namespace pelicarte {

namespace {

struct CaseNames {
    ServerAuthMethod::Kind kind;
    QLatin1String key;
    QLatin1String payloadKey;
};

// Rows stand in the order of the Kind enumerators, since namesOf indexes by enum value. A new kind
// needs its row at the matching position, or toJson writes another kind's keys.
constexpr std::array<CaseNames, 4> caseNames{{
    {ServerAuthMethod::Kind::deviceKey, QLatin1String("deviceKey"),
     QLatin1String("keychainAccount")},
    {ServerAuthMethod::Kind::importedKey, QLatin1String("importedKey"),
     QLatin1String("keychainAccount")},
    {ServerAuthMethod::Kind::password, QLatin1String("password"), QLatin1String("keychainAccount")},
    {ServerAuthMethod::Kind::systemSSHConfig, QLatin1String("systemSSHConfig"),
     QLatin1String("hostAlias")},
}};

// at() throws std::out_of_range for a kind without a row.
const CaseNames& namesOf(ServerAuthMethod::Kind kind) {
    return caseNames.at(static_cast<size_t>(kind));
}

} // namespace

QString ServerAuthMethod::kindName(Kind kind) {
    switch (kind) {
    case Kind::deviceKey:
        return QStringLiteral("device key");
    case Kind::importedKey:
        return QStringLiteral("imported key");
    case Kind::password:
        return QStringLiteral("password");
    case Kind::systemSSHConfig:
        return QStringLiteral("system SSH config");
    }
    return {};
}

QJsonObject ServerAuthMethod::toJson() const {
    const CaseNames& names = namesOf(kind);
    return {{names.key, QJsonObject{{names.payloadKey, payload}}}};
}

ServerAuthMethod ServerAuthMethod::fromJson(const QJsonObject& object) {
    std::optional<CaseNames> found;
    int count = 0;
    for (const CaseNames& names : caseNames) {
        if (object.contains(names.key)) {
            found = names;
            ++count;
        }
    }
    // Zero or several case keys are both rejected, so found is set and unambiguous below. An
    // object with both "password" and "deviceKey" gives a count of 2 and throws.
    if (count != 1)
        throw json::DecodeError("Invalid number of keys found, expected one.");
    const QJsonObject inner = json::object(object, QString(found->key));
    return {found->kind, json::string(inner, QString(found->payloadKey))};
}

size_t qHash(const ServerAuthMethod& method, size_t seed) {
    return ValueHash(seed).add(static_cast<int>(method.kind)).add(method.payload).result();
}

} // namespace pelicarte
