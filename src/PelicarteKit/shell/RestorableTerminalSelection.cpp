/*
 * Converts a terminal selection to and from the JSON text kept for a window, and hashes it for Qt
 * containers. Encoding goes through toJson() and decoding through fromJson(), so the two must
 * agree on member names. fromJson() reports bad input by throwing, which decode() turns into an
 * empty result.
 */
#include "PelicarteKit/shell/RestorableTerminalSelection.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QHashFunctions>

namespace pelicarte {

const QString RestorableTerminalSelection::sceneStorageKey = QStringLiteral("Pelicarte.openTerminal.v1");

QString RestorableTerminalSelection::encodedForSceneStorage() const {
    // Outside strings compact JSON has no slash, so escaping every one only touches string content.
    QByteArray bytes = json::compactBytes(toJson()).replace("/", "\\/");
    return QString::fromUtf8(bytes);
}

std::optional<RestorableTerminalSelection>
RestorableTerminalSelection::decode(const QString& fromSceneStorage) {
    // A lone surrogate has no UTF-8 form and toUtf8() would put a substitute in its place, so such
    // text is refused instead of being read altered.
    if (fromSceneStorage.isEmpty() || !fromSceneStorage.isValidUtf16())
        return std::nullopt;
    try {
        return fromJson(json::object(json::parse(fromSceneStorage.toUtf8()), u"terminal selection"));
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

QJsonObject RestorableTerminalSelection::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("title"), title);
    return object;
}

RestorableTerminalSelection RestorableTerminalSelection::fromJson(const QJsonObject& object) {
    return {.serverId = json::uuid(object, u"serverId"),
            .sessionName = json::string(object, u"sessionName"),
            .socketName = json::optionalString(object, u"socketName"),
            .title = json::optionalString(object, u"title")};
}

size_t qHash(const RestorableTerminalSelection& selection, size_t seed) {
    // An absent title and an empty one compare unequal but give the same string through
    // value_or(); hashing has_value() as well keeps them apart. Equal selections must hash
    // equally, so hash only what operator== compares.
    return qHashMulti(seed, selection.serverId, selection.sessionName,
                      selection.socketName.value_or(QString()), selection.socketName.has_value(),
                      selection.title.value_or(QString()), selection.title.has_value());
}

} // namespace pelicarte
