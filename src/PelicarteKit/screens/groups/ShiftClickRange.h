#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pelicarte {

// The positions a Shift-click ticks in a list of rows shown in display order: from the anchor to
// the clicked row, both included. None when Shift is up, there is no anchor, or either row is
// not shown: the click is then a plain toggle.
std::optional<std::pair<qsizetype, qsizetype>>
shiftClickRange(const QStringList& shownIds, const std::optional<QString>& anchor,
                const QString& clicked, bool shiftDown);

} // namespace pelicarte
