/*
 * Fails every upload with the error for a missing live connection, whatever its arguments.
 */
#include "PelicarteKit/reading/views/UnconnectedReadingUpload.h"

#include "PelicarteKit/attachments/RemoteFileUploadError.h"

#include "PelicarteCore/model/Server.h"

namespace pelicarte {

QCoro::Task<QString> UnconnectedReadingUpload::uploadForReading(QString, QString, Server) {
    throw RemoteFileUploadError::noLiveConnection();
    // Never reached, but it makes this a coroutine, so the error surfaces when the task is
    // awaited, not at the call.
    co_return QString();
}

} // namespace pelicarte
