#pragma once

#include <QString>
#include <QUuid>

#include <optional>

class QMenu;
class QWidget;

namespace pelicarte {

class FavoritesAsking;
class FavoritesReading;

// The star items every session menu offers, and the pull-down that shows the current star.
// The state is read once, when the menu is built; every item acts through the favourites.
namespace FavoriteMenus {

struct Label {
    QString text;
    QString symbolName;
};

// Nine priorities, "Star (no number)" and, for a starred session, "Remove favorite".
void addItems(QMenu& menu, const FavoritesReading& favorites, FavoritesAsking& favoritesAsking,
              const QUuid& serverId, const QString& sessionName,
              const std::optional<QString>& socketName);
// "Add to favorites", "Favorite: Star" or "Favorite: Priority N", with its symbol.
Label priorityMenuLabel(const FavoritesReading& favorites, const QUuid& serverId,
                        const QString& sessionName, const std::optional<QString>& socketName);
QMenu* priorityMenu(const FavoritesReading& favorites, FavoritesAsking& favoritesAsking,
                    const QUuid& serverId, const QString& sessionName,
                    const std::optional<QString>& socketName, QWidget* parent);

} // namespace FavoriteMenus

} // namespace pelicarte
