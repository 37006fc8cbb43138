#pragma once

#include "PelicarteCore/model/Tag.h"

#include <QList>

#include <functional>

class QMenu;
class QWidget;

namespace pelicarte {

// The "Tag…" submenu of a session's menu: one entry per tag, checked when the session carries
// it, then "New tag…" and "Manage tags…". It decides nothing: the caller's closures act.
struct TagPickerMenu {
    QList<Tag> tags;
    std::function<bool(const Tag&)> sessionHasTag;
    std::function<void(const Tag&)> onToggle;
    std::function<void()> onNewTag;
    std::function<void()> onManageTags;

    // Adds the submenu to menu and returns it.
    QMenu* addTo(QMenu& menu) const;
};

} // namespace pelicarte
