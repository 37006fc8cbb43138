#pragma once

#include <QSet>
#include <QString>

namespace pelicarte::SessionViewModePruning {

struct Identities {
    // The session window identities that have a remembered mode.
    QSet<QString> persistedIdentities;
    // Marks one server's identities: its UUID text and "|".
    QString serverIdentityPrefix;
    QSet<QString> liveIdentities;
    QSet<QString> restorableIdentities;
};

// The server's remembered identities that are neither live nor restorable by a saved window.
QSet<QString> identitiesToPrune(const Identities& identities);

} // namespace pelicarte::SessionViewModePruning
