#include "PelicarteCore/presentation/DetachedSessionParentMap.h"

#include <QRegularExpression>

namespace pelicarte::DetachedSessionParentMap {

namespace {

// Tables keep the first value per key, except where noted.
struct Links {
    QHash<QString, QString> agentOfConversation;
    QHash<QString, QString> conversationOfAgent;
    // Last line wins, so an "R" line overrides the "A" line of the same agent.
    QHash<QString, QString> parentAgent;
    QHash<QString, QString> parentConversation;

    void read(QStringView kind, const QString& x, const QString& y);
    QHash<QString, QString> conversationParents() const;
};

void Links::read(QStringView kind, const QString& x, const QString& y) {
    // "S" lines come first, so a per-conversation file wins over an agent's metadata.
    if (kind == u"S" || kind == u"C") {
        if (!agentOfConversation.contains(x))
            agentOfConversation.insert(x, y);
        if (!conversationOfAgent.contains(y))
            conversationOfAgent.insert(y, x);
    } else if ((kind == u"A" || kind == u"R") && x != y) {
        parentAgent.insert(x, y);
    } else if (kind == u"P" && x != y) {
        parentConversation.insert(x, y);
    }
}

QHash<QString, QString> Links::conversationParents() const {
    QHash<QString, QString> parents;
    for (auto link = agentOfConversation.cbegin(); link != agentOfConversation.cend(); ++link) {
        const auto parent = parentAgent.constFind(link.value());
        if (parent == parentAgent.cend())
            continue;
        const auto parentConversationOfAgent = conversationOfAgent.constFind(*parent);
        if (parentConversationOfAgent != conversationOfAgent.cend() &&
            *parentConversationOfAgent != link.key())
            parents.insert(link.key(), *parentConversationOfAgent);
    }
    // A parent stated directly in the metadata beats a derived one.
    parents.insert(parentConversation);
    return parents;
}

bool isUsableId(QStringView id) {
    return !id.isEmpty() && id != u"-";
}

} // namespace

QHash<QString, QString> parse(const QString& output) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    Links links;
    for (const QStringView line : QStringView(output).split(lineBreaks, Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 3 || !isUsableId(fields[1]) || !isUsableId(fields[2]))
            continue;
        links.read(fields[0], fields[1].toString(), fields[2].toString());
    }
    return links.conversationParents();
}

} // namespace pelicarte::DetachedSessionParentMap
