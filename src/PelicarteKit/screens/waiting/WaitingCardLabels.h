#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pelicarte {

// The texts and colours of a waiting card's rows, from the facts the model holds.
namespace WaitingCardLabels {

// yellow busy, red deciding, green ready, orange typing, gray otherwise.
QColor stateColour(std::optional<AwaitingState> state);
// "/" as is, "/srv/app", "…/projects/app"; none for an absent or empty path.
std::optional<QString> folderLabel(const std::optional<QString>& workingDirectory);
// "active just now" under a minute (the future included), else "active 5 min ago".
std::optional<QString> lastActiveLabel(const std::optional<QDateTime>& lastActivity,
                                       const QDateTime& now);
QString disconnectedFavoriteHelp(const std::optional<QDateTime>& lastSeen, const QDateTime& now);
// "Last on screen" for a ready session, "On screen now" otherwise.
QString quoteCaption(std::optional<AwaitingState> state);

} // namespace WaitingCardLabels

} // namespace pelicarte
