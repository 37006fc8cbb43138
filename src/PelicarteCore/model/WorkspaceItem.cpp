#include "PelicarteCore/model/WorkspaceItem.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonObject WorkspaceItem::toJson() const {
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("serverId"), json::uuidText(serverId)},
                       {QStringLiteral("tmuxSessionName"), tmuxSessionName}};
    json::insertOptional(object, QStringLiteral("socketName"), socketName);
    json::insertOptional(object, QStringLiteral("layout"), layout,
                         [](const PaneLayout& value) { return value.toJson(); });
    json::insertOptional(object, QStringLiteral("cachedTitle"), cachedTitle);
    json::insertOptional(object, QStringLiteral("claudeConversationId"), claudeConversationId);
    json::insertOptional(object, QStringLiteral("providerSessionRef"), providerSessionRef,
                         [](const ProviderSessionRef& value) { return value.toJson(); });
    return object;
}

WorkspaceItem WorkspaceItem::fromJson(const QJsonObject& object) {
    const auto layout = json::optionalObject(object, u"layout");
    const auto ref = json::optionalObject(object, u"providerSessionRef");
    return {json::uuid(object, u"id"),
            json::uuid(object, u"serverId"),
            json::string(object, u"tmuxSessionName"),
            json::optionalString(object, u"socketName"),
            layout ? std::optional(PaneLayout::fromJson(*layout)) : std::nullopt,
            json::optionalString(object, u"cachedTitle"),
            json::optionalString(object, u"claudeConversationId"),
            ref ? std::optional(ProviderSessionRef::fromJson(*ref)) : std::nullopt};
}

} // namespace pelicarte
