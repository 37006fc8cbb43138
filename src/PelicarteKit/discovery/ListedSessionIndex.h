#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/model/TmuxSession.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace pelicarte {

class SessionDirectory;

// The directory's listed sessions by server, name and exact socket, built again only when the
// listing is a new value: the computed groups look every sampled session up, thousands per
// refresh. It keeps a shallow copy of the listing it indexes, so its pointers stay valid. GUI
// thread only.
class ListedSessionIndex {
public:
    using Listing = QHash<QUuid, QList<TmuxSession>>;

    explicit ListedSessionIndex(const SessionDirectory& directory) : m_directory(directory) {}

    // The first listed session of that server, name and socket (absent and "" differ), if any.
    const TmuxSession* find(const SessionStateKey& key);

private:
    const SessionDirectory& m_directory;
    Listing m_source;
    QHash<SessionStateKey, const TmuxSession*> m_byKey;
    bool m_built = false;
};

} // namespace pelicarte
