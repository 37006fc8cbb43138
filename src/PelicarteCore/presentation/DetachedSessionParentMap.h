#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

// Nests detached agent conversations under the conversation of the agent that started them.
namespace pelicarte::DetachedSessionParentMap {

// A top-level item and its direct children: the forest is at most two levels deep.
template <typename Item> struct DetachedNode {
    Item item;
    QList<Item> children;

    bool operator==(const DetachedNode&) const = default;
};

template <typename Item> struct Partition {
    QList<DetachedNode<Item>> live;
    QList<DetachedNode<Item>> finished;

    bool operator==(const Partition&) const = default;
};

// Conversation id to parent conversation id, from the server's parent-link lines: a kind letter
// and two ids ("-" for none) separated by blanks or tabs. Unreadable lines are skipped.
QHash<QString, QString> parse(const QString& output);

// Each item under its parent when that parent is itself top-level; deeper descendants, members
// of cycles and items whose parent is missing stay at top level. Children keep input order.
// Items with equal ids are not merged.
template <typename Item, typename IdOf, typename ParentOf>
QList<DetachedNode<Item>> nest(const QList<Item>& items, IdOf id, ParentOf parentOf) {
    QSet<QString> ids;
    for (const Item& item : items)
        ids.insert(std::invoke(id, item));
    const auto rawParent = [&](const Item& item) -> std::optional<QString> {
        const std::optional<QString> parent = std::invoke(parentOf, item);
        if (parent && *parent != std::invoke(id, item) && ids.contains(*parent))
            return parent;
        return std::nullopt;
    };
    QSet<QString> hasRawParent;
    for (const Item& item : items) {
        if (rawParent(item))
            hasRawParent.insert(std::invoke(id, item));
    }
    const auto effectiveParent = [&](const Item& item) -> std::optional<QString> {
        const std::optional<QString> parent = rawParent(item);
        return parent && !hasRawParent.contains(*parent) ? parent : std::nullopt;
    };
    QHash<QString, QList<Item>> children;
    for (const Item& item : items) {
        if (const std::optional<QString> parent = effectiveParent(item))
            children[*parent].append(item);
    }
    QList<DetachedNode<Item>> nodes;
    for (const Item& item : items) {
        if (!effectiveParent(item))
            nodes.append({item, children.value(std::invoke(id, item))});
    }
    return nodes;
}

// `live`: nodes whose item or one of whose children needs attention; `finished`: the rest. Both
// keep input order.
template <typename Item, typename NeedsAttention>
Partition<Item> partitionByAttention(const QList<DetachedNode<Item>>& nodes,
                                     NeedsAttention needsAttention) {
    Partition<Item> partition;
    for (const DetachedNode<Item>& node : nodes) {
        const bool live =
            std::invoke(needsAttention, node.item) ||
            std::any_of(node.children.cbegin(), node.children.cend(),
                        [&](const Item& child) { return std::invoke(needsAttention, child); });
        (live ? partition.live : partition.finished).append(node);
    }
    return partition;
}

} // namespace pelicarte::DetachedSessionParentMap
