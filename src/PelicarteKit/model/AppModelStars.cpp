/*
 * Keeps the list of starred sessions: asking whether a session is starred and with what priority,
 * adding or changing a star, and removing it. Lookups and removal share one matching rule: same
 * server, same name and same canonical socket. The list lives in the favorites feature, and both
 * changing calls edit it in place and then save it. A new star also takes along what the
 * workspaces know of the conversation.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Favorites.h"

#include "PelicarteCore/model/Workspace.h"

#include <algorithm>

namespace pelicarte {

namespace appmodelstars {

// The returned test holds copies of its arguments, so it may outlive them. The wanted socket is
// made canonical once, at capture, and each star's socket when it is compared.
auto starOf(const QUuid& serverId, const QString& sessionName,
            const std::optional<QString>& socketName) {
    return [serverId, sessionName,
            socket = Workspace::canonicalSocket(socketName)](const StarredSession& star) {
        return star.serverId == serverId && star.tmuxSessionName == sessionName &&
               Workspace::canonicalSocket(star.socketName) == socket;
    };
}

// Gives the position of the first match, or -1 when there is none, which callers must check before
// indexing.
qsizetype indexOfStar(const QList<StarredSession>& starred, const QUuid& serverId,
                      const QString& sessionName, const std::optional<QString>& socketName) {
    const auto found =
        std::find_if(starred.cbegin(), starred.cend(), starOf(serverId, sessionName, socketName));
    return found == starred.cend() ? -1 : found - starred.cbegin();
}

} // namespace appmodelstars

bool AppModel::isStarred(const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName) const {
    return appmodelstars::indexOfStar(favorites().starredSessions.get(), serverId, sessionName,
                                      socketName) >= 0;
}

// An empty result has two meanings, not starred or starred without a priority; isStarred tells
// them apart.
std::optional<int> AppModel::starPriority(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const {
    const QList<StarredSession>& starred = favorites().starredSessions.get();
    const qsizetype index = appmodelstars::indexOfStar(starred, serverId, sessionName, socketName);
    if (index < 0 || !starred.at(index).priority)
        return std::nullopt;
    return static_cast<int>(*starred.at(index).priority);
}

void AppModel::setStar(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName, std::optional<int> priority) {
    // Priorities are held within 1 to 9, so 0 becomes 1 and 12 becomes 9. No priority stays empty,
    // which on an existing star clears the number it had.
    const std::optional<qint64> number =
        priority ? std::optional<qint64>(std::clamp(*priority, 1, 9)) : std::nullopt;
    const qsizetype index = appmodelstars::indexOfStar(favorites().starredSessions.get(), serverId,
                                                       sessionName, socketName);
    // An existing star changes only its priority and keeps its place, its time and its
    // conversation details. The index stays valid because nothing alters the list between the
    // search and this edit.
    if (index >= 0) {
        favorites().starredSessions.modify(
            [&](QList<StarredSession>& list) { list[index].priority = number; });
    } else {
        // A new star carries what the workspaces know of the conversation, so it can resume.
        const SavedItemFields saved = savedItemFields(serverId, sessionName, socketName);
        StarredSession star{serverId, sessionName, socketName, m_dependencies.clock(), number};
        star.claudeConversationId = saved.claudeConversationId;
        star.providerSessionRef = saved.providerSessionRef;
        star.lastTitle = saved.cachedTitle;
        // New stars go to the front, so the list runs from newest to oldest as stars are added.
        favorites().starredSessions.modify(
            [&](QList<StarredSession>& list) { list.prepend(star); });
    }
    saveStarred();
}

// Removes every match, not just the first, and saves even when nothing matched, so unstarring an
// unstarred session is harmless to the list.
void AppModel::unstar(const QUuid& serverId, const QString& sessionName,
                      const std::optional<QString>& socketName) {
    favorites().starredSessions.modify([&](QList<StarredSession>& list) {
        list.removeIf(appmodelstars::starOf(serverId, sessionName, socketName));
    });
    saveStarred();
}

} // namespace pelicarte
