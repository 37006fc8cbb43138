/*
 * Identifies an agent's conversation and completes one sighting of it with details from another.
 * Merging rests on isUsable: an unusable source contributes nothing, and an unusable receiver is
 * overwritten. Ids are matched loosely when merging but exactly by equality and the hash, so two
 * refs can merge and still be unequal.
 */
#include "PelicarteCore/model/ProviderSessionRef.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/ValueHash.h"

namespace pelicarte {

namespace {

bool isBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

} // namespace

ProviderSessionRef ProviderSessionRef::claude(const QString& sessionId,
                                              const std::optional<QString>& ownerUser) {
    return {AgentKind::claude, sessionId, ownerUser, std::nullopt};
}

bool ProviderSessionRef::isUsable() const {
    return agentKind != AgentKind::unknown && !sessionId.trimmed().isEmpty();
}

bool ProviderSessionRef::mergeMissingMetadata(const ProviderSessionRef& other) {
    if (!other.isUsable())
        return false;
    // The receiver's own owner and profile are replaced as well, even by absent ones. The two refs
    // must differ here, as only one is usable, so reporting a change is correct.
    if (!isUsable()) {
        *this = other;
        return true;
    }
    if (agentKind != other.agentKind ||
        sessionId.trimmed().compare(other.sessionId.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    bool changed = false;
    // Pointers to members let one rule serve both fields. A value already filled is kept: the
    // owner "ann" stays when the other ref says "bob". Blank text counts as missing on both sides,
    // so it can be replaced but never replaces anything.
    for (auto field : {&ProviderSessionRef::ownerUser, &ProviderSessionRef::resumeProfile}) {
        if (isBlank(this->*field) && !isBlank(other.*field)) {
            this->*field = other.*field;
            changed = true;
        }
    }
    return changed;
}

QJsonObject ProviderSessionRef::toJson() const {
    QJsonObject object{{QStringLiteral("agentKind"), agentKindText(agentKind)},
                       {QStringLiteral("sessionId"), sessionId}};
    json::insertOptional(object, QStringLiteral("ownerUser"), ownerUser);
    json::insertOptional(object, QStringLiteral("resumeProfile"), resumeProfile);
    return object;
}

ProviderSessionRef ProviderSessionRef::fromJson(const QJsonObject& object) {
    const auto kind = agentKindFromText(json::string(object, u"agentKind"));
    if (!kind)
        throw json::DecodeError("\"agentKind\": not a known agent kind");
    return {*kind, json::string(object, u"sessionId"), json::optionalString(object, u"ownerUser"),
            json::optionalString(object, u"resumeProfile")};
}

size_t qHash(const ProviderSessionRef& ref, size_t seed) {
    return ValueHash(seed)
        .add(ref.agentKind)
        .add(ref.sessionId)
        .add(ref.ownerUser)
        .add(ref.resumeProfile)
        .result();
}

} // namespace pelicarte
