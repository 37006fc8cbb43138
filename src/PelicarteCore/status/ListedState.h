#pragma once

#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>

#include <optional>

// A session's first state from its listing alone, shown until its screen is read: a sweep of
// many sessions reads their screens in chunks, and the listing comes seconds before the last.
namespace pelicarte::ListedState {

// An agent that drew within this many seconds counts as working: a working agent redraws its
// status line every second or so, a ready one draws nothing.
inline constexpr qint64 recentActivitySeconds = 3;

// An agent in the foreground that drew recently works, one that has been quiet is ready; a
// session that runs no agent in the foreground, or whose last activity is unknown, has none.
std::optional<AwaitingState> of(const TmuxSession& session, const QDateTime& now);

} // namespace pelicarte::ListedState
