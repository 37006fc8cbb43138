/*
 * Converts an item to JSON and back. toJson collects what writeJson emits, so both outputs come
 * from one list of keys; fromJson looks the keys up by name and does not depend on their order.
 * The layout and the provider reference are nested objects that go through their own toJson and
 * fromJson.
 */
#include "PelicarteCore/model/WorkspaceItem.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"

namespace pelicarte {

// Keys in sorted order, each optional one only when it has a value.
void WorkspaceItem::writeJson(JsonWriter& writer) const {
    writer.beginObject()
        .optionalString("cachedTitle", cachedTitle)
        .optionalString("claudeConversationId", claudeConversationId);
    writer.key("id").string(json::uuidText(id));
    if (layout)
        writer.key("layout").value(layout->toJson());
    if (providerSessionRef)
        writer.key("providerSessionRef").value(providerSessionRef->toJson());
    writer.key("serverId").string(json::uuidText(serverId));
    writer.optionalString("socketName", socketName);
    writer.key("tmuxSessionName").string(tmuxSessionName);
    writer.endObject();
}

QJsonObject WorkspaceItem::toJson() const {
    return JsonWriter::objectWrittenBy([this](JsonWriter& writer) { writeJson(writer); });
}

WorkspaceItem WorkspaceItem::fromJson(const QJsonObject& object) {
    // Both nested objects are fetched first, so that their decoders below are called only when
    // there is one to decode.
    const auto layout = json::optionalObject(object, u"layout");
    const auto ref = json::optionalObject(object, u"providerSessionRef");
    // Filled by position: id and serverId are both QUuid, so a swap would compile unnoticed.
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
