/*
 * Gives a saved session window its identity, its JSON form, its hash and a looser test for the
 * same conversation. toJson and fromJson share their keys and must change together. qHash must
 * agree with the defaulted ==, not with isSameUnderlyingSession.
 */
#include "PelicarteCore/persistence/OpenSessionWindow.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionRowId.h"

#include <QHashFunctions>

namespace pelicarte {

namespace {

// An absent reference counts as unusable, so the caller may dereference both after this test.
bool usable(const std::optional<ProviderSessionRef>& ref) {
    return ref && ref->isUsable();
}

} // namespace

QString OpenSessionWindow::identity() const {
    return sessionRowId(serverId, socketName, sessionName);
}

SessionWindowKey OpenSessionWindow::windowKey() const {
    return {serverId, sessionName, socketName, title};
}

bool OpenSessionWindow::isSameUnderlyingSession(const OpenSessionWindow& other) const {
    if (serverId != other.serverId)
        return false;
    const auto& mine = claudeConversationId;
    const auto& theirs = other.claudeConversationId;
    // Empty ids never match each other. Case is ignored, so "AB-1" matches "ab-1".
    if (mine && theirs && !mine->isEmpty() && !theirs->isEmpty() &&
        mine->toLower() == theirs->toLower())
        return true;
    // Also reached when both conversation ids are present but differ, so equal provider references
    // can still make a match.
    if (!usable(providerSessionRef) || !usable(other.providerSessionRef))
        return false;
    return providerSessionRef->agentKind == other.providerSessionRef->agentKind &&
           providerSessionRef->sessionId.toLower() == other.providerSessionRef->sessionId.toLower();
}

QJsonObject OpenSessionWindow::toJson() const {
    QJsonObject object{{QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("sessionName"), sessionName}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("title"), title);
    json::insertOptional(object, QStringLiteral("claudeConversationId"), claudeConversationId);
    json::insertOptional(object, QStringLiteral("providerSessionRef"), providerSessionRef,
                         [](const ProviderSessionRef& ref) { return ref.toJson(); });
    return object;
}

OpenSessionWindow OpenSessionWindow::fromJson(const QJsonObject& object) {
    const auto ref = json::optionalObject(object, u"providerSessionRef");
    // The values fill the fields by position. socketName, title and claudeConversationId have the
    // same type, so swapping two of them would compile and mix up the data.
    return {json::uuid(object, u"serverId"),
            json::string(object, u"sessionName"),
            json::optionalString(object, u"socketName"),
            json::optionalString(object, u"title"),
            json::optionalString(object, u"claudeConversationId"),
            ref ? std::optional(ProviderSessionRef::fromJson(*ref)) : std::nullopt};
}

size_t qHash(const OpenSessionWindow& window, size_t seed) {
    // Whether socketName is present is hashed apart from its text, so absent and empty sockets
    // differ. An absent and an empty title hash alike, which is only a collision that == settles.
    return qHashMulti(seed, window.serverId, window.sessionName,
                      window.socketName.value_or(QString()), window.socketName.has_value(),
                      window.title.value_or(QString()),
                      window.claudeConversationId.value_or(QString()),
                      window.providerSessionRef ? qHash(*window.providerSessionRef) : size_t(0));
}

} // namespace pelicarte
