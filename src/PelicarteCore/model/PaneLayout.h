#pragma once

#include <QJsonObject>

namespace pelicarte {

// A pane's frame on a workspace canvas and its stacking position among the workspace's panes.
struct PaneLayout {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    qint64 zOrder = 0;

    bool operator==(const PaneLayout&) const = default;

    QJsonObject toJson() const;
    static PaneLayout fromJson(const QJsonObject& object); // throws json::DecodeError
};

size_t qHash(const PaneLayout& layout, size_t seed = 0);

} // namespace pelicarte
