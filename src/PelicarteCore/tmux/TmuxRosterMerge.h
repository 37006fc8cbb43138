#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pelicarte {

// How a freshly listed set of sessions replaces the one on screen.
class TmuxRosterMerge {
public:
    TmuxRosterMerge() = delete;

    // The fresh list, except that an empty listing never clears the roster.
    static QList<TmuxSession> adopt(const QList<TmuxSession>& fresh,
                                    const QList<TmuxSession>& current);
    // The fresh list, then the open sessions it missed, so a shown session does not vanish
    // because one socket failed to answer.
    static QList<TmuxSession> preservingActive(const QList<TmuxSession>& fresh,
                                               const QList<TmuxSession>& current,
                                               const QSet<QString>& activeNames);
};

} // namespace pelicarte
