#pragma once

#include <QSet>
#include <QString>

namespace pelicarte {

// One-shot wishes about how a session is next shown: the sessions whose next terminal start
// forces a clean repaint, by "<SERVER-UUID>|<socket as given>|<session>". Memory only.
struct ViewingIntents {
    QSet<QString> pendingCleanRepaintKeys;
};

} // namespace pelicarte
