#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace pelicarte {

struct Server;

// What copies a file the reader attaches to the server, for the agent to read.
class ReadingUploading {
public:
    // Copies a local file into a private folder on the server; the remote path. Throws what the
    // upload throws.
    virtual QCoro::Task<QString> uploadForReading(QString localFile, QString extension,
                                                  Server server) = 0;

protected:
    ~ReadingUploading() = default;
};

} // namespace pelicarte
