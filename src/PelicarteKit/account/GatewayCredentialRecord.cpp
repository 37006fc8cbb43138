/*
 * Turns a credential record into compact JSON and back, so that a single secret store item can
 * hold it. The writing side leaves out absent fields and the reading side accepts their absence,
 * so a record survives the round trip. Reading is all or nothing: a missing required member, or a
 * known member of the wrong type, rejects the whole text, and the caller gets nothing rather than
 * a half-filled record.
 */
#include "PelicarteKit/account/GatewayCredentialRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace pelicarte {

namespace {

// JSON numbers are doubles: an integer member must hold a whole number in the 64-bit range.
std::optional<qint64> integerMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The cast drops any fraction, so comparing back finds it: 2.5 becomes 2 and is refused, 7.0
    // stays 7 and passes.
    if (number != static_cast<double>(static_cast<qint64>(number)))
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Absent or null is absent; anything but text makes the record undecodable.
bool readOptionalText(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    const QJsonValue value = object.value(key);
    // Leaves out untouched, so a missing member keeps the field's default of no value.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Writes nothing for an absent value, not even a null, while an empty string is written and so
// stays distinct from it.
void writeOptionalText(QJsonObject& object, const QString& key,
                       const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

} // namespace

QString GatewayCredentialRecord::newClientInstanceId() {
    return QStringLiteral("pelicarte-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QByteArray GatewayCredentialRecord::toJson() const {
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("clientInstanceId"), clientInstanceId},
                       {QStringLiteral("generation"), generation}};
    writeOptionalText(object, QStringLiteral("apiKey"), apiKey);
    writeOptionalText(object, QStringLiteral("keyId"), keyId);
    writeOptionalText(object, QStringLiteral("userId"), userId);
    writeOptionalText(object, QStringLiteral("sessionCookie"), sessionCookie);
    if (pendingSignOutGeneration)
        object.insert(QStringLiteral("pendingSignOutGeneration"), *pendingSignOutGeneration);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<GatewayCredentialRecord> GatewayCredentialRecord::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    GatewayCredentialRecord record;
    const auto version = integerMember(object, QStringLiteral("version"));
    const auto generation = integerMember(object, QStringLiteral("generation"));
    const QJsonValue instance = object.value(QStringLiteral("clientInstanceId"));
    if (!version || !generation || !instance.isString())
        return std::nullopt;
    record.version = *version;
    record.generation = *generation;
    record.clientInstanceId = instance.toString();
    // The chain stops at the first bad member; fields already filled are dropped together with the
    // record.
    if (!readOptionalText(object, QStringLiteral("apiKey"), record.apiKey) ||
        !readOptionalText(object, QStringLiteral("keyId"), record.keyId) ||
        !readOptionalText(object, QStringLiteral("userId"), record.userId) ||
        !readOptionalText(object, QStringLiteral("sessionCookie"), record.sessionCookie))
        return std::nullopt;
    const QJsonValue pending = object.value(QStringLiteral("pendingSignOutGeneration"));
    // Absent and null both mean that no sign-out is pending. Any other value must be a whole
    // number, so the text "3" or the number 3.5 rejects the record.
    if (!pending.isUndefined() && !pending.isNull()) {
        record.pendingSignOutGeneration =
            integerMember(object, QStringLiteral("pendingSignOutGeneration"));
        if (!record.pendingSignOutGeneration)
            return std::nullopt;
    }
    return record;
}

} // namespace pelicarte
