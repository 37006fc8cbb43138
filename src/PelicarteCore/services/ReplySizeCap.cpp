/*
 * Listens to a reply's download progress, aborts it once the received or announced size passes the
 * limit, and records that in a shared flag.
 */
#include "PelicarteCore/services/ReplySizeCap.h"

#include <QNetworkReply>

namespace pelicarte {

ReplySizeCap::ReplySizeCap(QNetworkReply* reply, qint64 limit) {
    // The lambda holds its own share of the flag, so a late signal can still set it after the cap
    // object is gone.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [exceeded = m_exceeded, reply, limit](qint64 received, qint64 total) {
                         // Qt reports a total of -1 when the size is unknown; then the received
                         // count alone decides.
                         if (received > limit || total > limit) {
                             *exceeded = true;
                             // The flag is set first because abort() emits finished(), whose
                             // handlers may already ask exceeded().
                             reply->abort();
                         }
                     });
}

} // namespace pelicarte
