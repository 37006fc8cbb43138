#pragma once

#include <QString>

namespace pelicarte {

class ServerLoadNotice;

// Where the saved servers tell the storage banners how reading and writing their file went.
class ServerListNotices {
public:
    virtual ~ServerListNotices() = default;

    virtual void reportServerLoadNotice(const ServerLoadNotice& notice) = 0;
    // Drops the notice that the file could not be read: the list shown is the one on disk now.
    virtual void forgetUnreadableServerList() = 0;
    // A save under source succeeded: clears the save error when that source set it.
    virtual void noteSaveSucceeded(const QString& source) = 0;
    virtual void reportSaveFailure(const QString& source, const QString& message) = 0;
};

} // namespace pelicarte
