/*
 * Builds the submenu in one pass and copies each closure and tag into the action that uses it. The
 * entries therefore go on working after the struct, which may be a temporary, is gone. Checkmarks
 * are settled while building, so a later change shows only in a newly built menu.
 */
#include "PelicarteKit/screens/sessions/TagPickerMenu.h"

#include "PelicarteKit/screens/sessions/MenuSymbols.h"

#include <QMenu>

namespace pelicarte {

QMenu* TagPickerMenu::addTo(QMenu& menu) const {
    QMenu* const submenu = menu.addMenu(QObject::tr("Tag…"));
    submenu->setObjectName(QStringLiteral("tagPickerMenu"));
    MenuSymbols::set(*submenu->menuAction(), QStringLiteral("tag"));
    for (const Tag& tag : tags) {
        QAction* const entry = submenu->addAction(tag.name, [onToggle = onToggle, tag] {
            if (onToggle)
                onToggle(tag);
        });
        entry->setProperty("tagId", tag.id);
        // Without this closure no entry is checked; calling an empty std::function would throw.
        if (sessionHasTag && sessionHasTag(tag))
            MenuSymbols::set(*entry, QStringLiteral("checkmark"));
    }
    // With no tags, "New tag…" comes first, without a divider above it.
    if (!tags.isEmpty())
        submenu->addSeparator();
    MenuSymbols::set(*submenu->addAction(QObject::tr("New tag…"),
                                         [onNewTag = onNewTag] {
                                             if (onNewTag)
                                                 onNewTag();
                                         }),
                     QStringLiteral("plus"));
    MenuSymbols::set(*submenu->addAction(QObject::tr("Manage tags…"),
                                         [onManageTags = onManageTags] {
                                             if (onManageTags)
                                                 onManageTags();
                                         }),
                     QStringLiteral("slider.horizontal.3"));
    return submenu;
}

} // namespace pelicarte
