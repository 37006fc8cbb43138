/*
 * Merges a workspace's items that name the same session, and writes, reads and hashes the
 * workspace. Merging normalises each item first, then looks it up by server text, session name and
 * socket; a first appearance is kept, a later one only fills its gaps. toJson runs through
 * writeJson, so the tree and the written bytes share one field list, which fromJson has to match.
 */
#include "PelicarteCore/model/Workspace.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"
#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/model/ValueHash.h"

#include <QHash>

namespace pelicarte {

namespace {

// Title and socket are brought to one form before items are compared. A title that cleans to
// nothing becomes absent, and so does the socket "default".
WorkspaceItem normalised(WorkspaceItem item) {
    if (item.cachedTitle) {
        const QString title = SessionTitleFilter::clean(*item.cachedTitle);
        item.cachedTitle = title.isEmpty() ? std::nullopt : std::optional(title);
    }
    item.socketName = Workspace::canonicalSocket(item.socketName);
    return item;
}

bool isEmptyText(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

// Empty counts as missing on both sides: kept "" with newcomer "build" becomes "build", while kept
// "logs" stays "logs".
void takeIfMissing(std::optional<QString>& kept, const std::optional<QString>& newcomer) {
    if (isEmptyText(kept) && !isEmptyText(newcomer))
        kept = newcomer;
}

// The kept item's id and serverId stay untouched; those of the newcomer are dropped with it.
void mergeInto(WorkspaceItem& kept, const WorkspaceItem& newcomer) {
    takeIfMissing(kept.cachedTitle, newcomer.cachedTitle);
    takeIfMissing(kept.claudeConversationId, newcomer.claudeConversationId);
    if (newcomer.providerSessionRef && newcomer.providerSessionRef->isUsable()) {
        // An unusable kept reference becomes a copy of the newcomer's inside the merge.
        if (kept.providerSessionRef)
            kept.providerSessionRef->mergeMissingMetadata(*newcomer.providerSessionRef);
        else
            kept.providerSessionRef = newcomer.providerSessionRef;
    }
    if (!kept.layout)
        kept.layout = newcomer.layout;
}

struct ItemKey {
    QString server;
    QString sessionName;
    std::optional<QString> socket;

    bool operator==(const ItemKey&) const = default;
};

size_t qHash(const ItemKey& key, size_t seed) {
    return ValueHash(seed).add(key.server).add(key.sessionName).add(key.socket).result();
}

std::optional<QList<QString>> optionalStringList(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    // A missing key and an explicit null both mean no list, whereas an empty array gives an empty
    // list.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    QList<QString> result;
    for (const QJsonValue& element : json::array(value, key)) {
        if (!element.isString())
            throw json::DecodeError(
                QStringLiteral("\"%1\": not a list of texts").arg(key).toStdString());
        result.append(element.toString());
    }
    return result;
}

} // namespace

std::optional<QString> Workspace::canonicalSocket(const std::optional<QString>& socketName) {
    // The comparison is case-sensitive, so "Default" counts as a socket of its own.
    if (!socketName || socketName->isEmpty() || *socketName == u"default")
        return std::nullopt;
    return socketName;
}

QList<WorkspaceItem> Workspace::deduplicatedItems(const QList<WorkspaceItem>& items,
                                                  const ServerKey& serverKey) {
    QList<WorkspaceItem> kept;
    QHash<ItemKey, qsizetype> indexByKey;
    for (const WorkspaceItem& original : items) {
        WorkspaceItem item = normalised(original);
        // The key is built from the normalised item, so "", "default" and no socket meet in one
        // entry; serverKey may map several server ids to one text.
        ItemKey key{serverKey(item.serverId), item.tmuxSessionName, item.socketName};
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.constEnd()) {
            // kept.size() is read before the append, so it is the index the item is about to get.
            // Positions stay valid when the list reallocates, which pointers to its items would
            // not.
            indexByKey.insert(std::move(key), kept.size());
            kept.append(std::move(item));
        } else {
            mergeInto(kept[*found], item);
        }
    }
    return kept;
}

Workspace Workspace::deduplicatingItems(const ServerKey& serverKey) const {
    Workspace copy = *this;
    copy.items = deduplicatedItems(items, serverKey);
    return copy;
}

// Keys in sorted order; the synced hashes only when there are some.
void Workspace::writeJson(JsonWriter& writer) const {
    writer.beginObject().key("createdAt").string(json::isoDateText(createdAt));
    writer.key("id").string(json::uuidText(id));
    writer.key("items").beginArray();
    for (const WorkspaceItem& item : items)
        item.writeJson(writer);
    writer.endArray().key("name").string(name).key("sortIndex").integer(sortIndex);
    // An empty list that is present is still written, as [], so it stays distinct from none when
    // read back.
    if (syncedSessionHashes) {
        writer.key("syncedSessionHashes").beginArray();
        for (const QString& hash : *syncedSessionHashes)
            writer.string(hash);
        writer.endArray();
    }
    writer.key("updatedAt").string(json::isoDateText(updatedAt)).endObject();
}

QJsonObject Workspace::toJson() const {
    return JsonWriter::objectWrittenBy([this](JsonWriter& writer) { writeJson(writer); });
}

Workspace Workspace::fromJson(const QJsonObject& object) {
    return {json::uuid(object, u"id"),
            json::string(object, u"name"),
            json::list<WorkspaceItem>(json::array(object, u"items"), WorkspaceItem::fromJson),
            json::integer(object, u"sortIndex"),
            json::isoDate(object, u"createdAt"),
            json::isoDate(object, u"updatedAt"),
            optionalStringList(object, u"syncedSessionHashes")};
}

size_t qHash(const Workspace& workspace, size_t seed) {
    ValueHash hash(seed);
    hash.add(workspace.id).add(workspace.name);
    // Items go in one by one in list order, which matters to operator== as well.
    for (const WorkspaceItem& item : workspace.items)
        hash.add(item);
    return hash.add(workspace.sortIndex)
        .add(workspace.createdAt)
        .add(workspace.updatedAt)
        .add(workspace.syncedSessionHashes)
        .result();
}

} // namespace pelicarte
