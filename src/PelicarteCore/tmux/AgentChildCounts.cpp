/*
 * Works out how many running child agents belong to the agent in each tmux session. One parser
 * counts running entries of the agent list by parent id, another reads which agent id is bound to
 * which session, and join matches the two by that id. The functions share no mutable state, and
 * malformed input yields fewer or no results instead of an error.
 */
#include "PelicarteCore/tmux/AgentChildCounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelicarte::AgentChildCounts {

namespace {

// A non-empty text member, untrimmed.
std::optional<QString> nonEmptyText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// A top-level "parent_id" wins; one that is missing, empty or not a string falls back to
// "notify_parent_id" inside "metadata".
std::optional<QString> effectiveParentId(const QJsonObject& entry) {
    if (auto parent = nonEmptyText(entry, QStringLiteral("parent_id"))) {
        return parent;
    }
    const QJsonValue metadata = entry.value(QStringLiteral("metadata"));
    if (!metadata.isObject()) {
        return std::nullopt;
    }
    return nonEmptyText(metadata.toObject(), QStringLiteral("notify_parent_id"));
}

} // namespace

const QSet<QString>& runningStatuses() {
    static const QSet<QString> statuses{QStringLiteral("running")};
    return statuses;
}

QHash<QString, int> runningChildCountsByParent(const QString& agentListJSON) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(agentListJSON.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    const QJsonArray entries = document.array();
    // All entries are checked before any is counted, so one malformed entry gives an empty map,
    // not a partial count.
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject()) {
            return {};
        }
    }
    QHash<QString, int> counts;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue status = entry.value(QStringLiteral("status"));
        // A missing or non-string status becomes a null string, which is not in the set, so the
        // entry is skipped.
        if (!runningStatuses().contains(status.isString() ? status.toString() : QString())) {
            continue;
        }
        if (const auto parent = effectiveParentId(entry)) {
            ++counts[*parent];
        }
    }
    return counts;
}

// Fields are split by the unit separator; the agent id comes last and keeps any separator.
QList<PaneAgentBinding> parsePaneBindings(const QString& text) {
    constexpr QChar separator(0x1f);
    QList<PaneAgentBinding> bindings;
    QSet<QPair<QString, QString>> seen;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype first = line.indexOf(separator);
        // With the fields "work", "main" and "a1", first is 4 and second is 9, so the session is
        // the 9 - 4 - 1 = 4 characters from position 5.
        const qsizetype second = first < 0 ? -1 : line.indexOf(separator, first + 1);
        if (second < 0) {
            continue;
        }
        const QString socket = line.left(first);
        const QString session = line.mid(first + 1, second - first - 1);
        const QString agentId = line.mid(second + 1).trimmed();
        if (session.isEmpty() || agentId.isEmpty()) {
            continue;
        }
        const bool isDefault = socket.isEmpty() || socket == QLatin1String("default");
        // The first binding for a socket and session wins. An empty socket and "default" share one
        // key, so they count as duplicates of each other.
        if (seen.contains({isDefault ? QString() : socket, session})) {
            continue;
        }
        seen.insert({isDefault ? QString() : socket, session});
        bindings.append(
            {isDefault ? std::nullopt : std::optional<QString>(socket), session, agentId});
    }
    return bindings;
}

QList<SessionChildCount> join(const QList<PaneAgentBinding>& bindings,
                              const QHash<QString, int>& countsByParent) {
    QList<SessionChildCount> result;
    for (const PaneAgentBinding& binding : bindings) {
        const int count = countsByParent.value(binding.agentId, 0);
        // Sessions whose agent has no running children are left out; the rest keep the order of
        // the bindings.
        if (count >= 1) {
            result.append({binding.socketName, binding.sessionName, count});
        }
    }
    return result;
}

} // namespace pelicarte::AgentChildCounts
