/*
 * Builds the menu items that star a session, number the star or remove it. The current state is
 * read from the favorites once, while the menu is being built, and decides the symbols, the label
 * and whether removal is offered. Choosing an item sends a request through FavoritesAsking; an
 * open menu is not refreshed, so a fresh one is needed to show the result.
 */
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"

#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"

#include <QMenu>

namespace pelicarte {

namespace favoritemenus {

// Makes the symbol name from the number: 3 gives "3.circle", or "3.circle.fill" when filled.
QString numberedCircle(int n, bool filled) {
    return QString::number(n) +
           (filled ? QStringLiteral(".circle.fill") : QStringLiteral(".circle"));
}

QAction* addSymbolAction(QMenu& menu, const QString& text, const QString& symbolName) {
    QAction* const action = menu.addAction(text);
    MenuSymbols::set(*action, symbolName);
    return action;
}

} // namespace favoritemenus

// The reading side is used just during this call, but the asking side is captured by reference in
// the handlers and must outlive the menu. The ids and names are captured by value, so the caller's
// may go away.
void FavoriteMenus::addItems(QMenu& menu, const FavoritesReading& favorites,
                             FavoritesAsking& favoritesAsking, const QUuid& serverId,
                             const QString& sessionName, const std::optional<QString>& socketName) {
    const std::optional<int> priority = favorites.starPriority(serverId, sessionName, socketName);
    const bool starred = favorites.isStarred(serverId, sessionName, socketName);
    // An empty priority equals no number, so all nine circles stay hollow for a session without
    // one. With priority 3, the third alone is filled.
    for (int n = 1; n <= 9; ++n) {
        QAction* const item =
            favoritemenus::addSymbolAction(menu, QObject::tr("Priority ") + QString::number(n),
                                           favoritemenus::numberedCircle(n, priority == n));
        QObject::connect(item, &QAction::triggered, &menu,
                         [&favoritesAsking, serverId, sessionName, socketName, n] {
                             favoritesAsking.setStar(serverId, sessionName, socketName, n);
                         });
    }
    menu.addSeparator();
    // Filled for a star without a number; a numbered favorite has its own circle filled above
    // instead.
    QAction* const star = favoritemenus::addSymbolAction(
        menu, QObject::tr("Star (no number)"),
        starred && !priority ? QStringLiteral("star.fill") : QStringLiteral("star"));
    QObject::connect(star, &QAction::triggered, &menu,
                     [&favoritesAsking, serverId, sessionName, socketName] {
                         // No value here asks for a star without a number, which also is how a
                         // numbered favorite is asked to lose its number.
                         favoritesAsking.setStar(serverId, sessionName, socketName, std::nullopt);
                     });
    // With nothing to remove, the menu ends here, without a trailing separator.
    if (!starred)
        return;
    menu.addSeparator();
    QAction* const remove = favoritemenus::addSymbolAction(menu, QObject::tr("Remove favorite"),
                                                           QStringLiteral("star.slash"));
    remove->setProperty("destructive", true);
    QObject::connect(remove, &QAction::triggered, &menu,
                     [&favoritesAsking, serverId, sessionName, socketName] {
                         favoritesAsking.unstar(serverId, sessionName, socketName);
                     });
}

// Sums up the state for the submenu's own entry: not starred, starred without a number, or
// numbered. Being starred is checked first, because a missing priority alone does not tell the
// first two apart.
FavoriteMenus::Label FavoriteMenus::priorityMenuLabel(const FavoritesReading& favorites,
                                                      const QUuid& serverId,
                                                      const QString& sessionName,
                                                      const std::optional<QString>& socketName) {
    if (!favorites.isStarred(serverId, sessionName, socketName))
        return {QObject::tr("Add to favorites"), QStringLiteral("star")};
    const std::optional<int> priority = favorites.starPriority(serverId, sessionName, socketName);
    if (!priority)
        return {QObject::tr("Favorite: Star"), QStringLiteral("star.fill")};
    return {QObject::tr("Favorite: Priority ") + QString::number(*priority),
            favoritemenus::numberedCircle(*priority, true)};
}

// The label and the items are fixed at this moment. The menu belongs to the parent; with a null
// parent the caller has to delete it.
QMenu* FavoriteMenus::priorityMenu(const FavoritesReading& favorites,
                                   FavoritesAsking& favoritesAsking, const QUuid& serverId,
                                   const QString& sessionName,
                                   const std::optional<QString>& socketName, QWidget* parent) {
    const Label label = priorityMenuLabel(favorites, serverId, sessionName, socketName);
    auto* const menu = new QMenu(label.text, parent);
    // A submenu appears in its parent menu through its menuAction, so the symbol is set on that.
    MenuSymbols::set(*menu->menuAction(), label.symbolName);
    addItems(*menu, favorites, favoritesAsking, serverId, sessionName, socketName);
    return menu;
}

} // namespace pelicarte
