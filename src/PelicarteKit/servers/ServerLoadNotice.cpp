/*
 * Turns the result of loading the saved server list into the sentence the user reads. A notice is
 * a kind and a count: the discarded-entries factory takes the count from its caller, the other two
 * fix it at 0.
 */
#include "PelicarteKit/servers/ServerLoadNotice.h"

namespace pelicarte {

ServerLoadNotice ServerLoadNotice::discardedCorruptServerEntries(int count) {
    return {Kind::discardedCorruptServerEntries, count};
}

ServerLoadNotice ServerLoadNotice::restoredFromBackup() {
    return {Kind::restoredFromBackup, 0};
}

ServerLoadNotice ServerLoadNotice::couldNotRead() {
    return {Kind::couldNotRead, 0};
}

// couldNotRead leaves the switch and takes the text after it, so a value is returned on that path
// too. The count picks the noun: 1 gives "1 saved server entry", 3 gives "3 saved server entries".
QString ServerLoadNotice::message() const {
    switch (m_kind) {
    case Kind::discardedCorruptServerEntries:
        return QStringLiteral("We couldn't read ") + QString::number(m_count) +
               QStringLiteral(" saved server ") +
               (m_count == 1 ? QStringLiteral("entry") : QStringLiteral("entries")) +
               QStringLiteral(", so we kept the rest of your servers and repaired the saved list. "
                              "Take a quick look, and re-add anything that's missing.");
    case Kind::restoredFromBackup:
        return QStringLiteral(
            "We couldn't read your saved servers, so we restored them from a recent automatic "
            "backup. They should all be here \u2014 take a quick look, and re-add any that are "
            "missing.");
    case Kind::couldNotRead:
        break;
    }
    return QStringLiteral(
        "Pelicarte couldn't read your saved servers and had no backup to restore them from. Your "
        "list is empty for now \u2014 you can add a server again, or import a workspace export "
        "from Settings if you saved one.");
}

} // namespace pelicarte
