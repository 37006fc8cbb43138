#pragma once

#include <QString>

namespace pelicarte {

// Where a feature that saves its own store tells the storage banners how the save went.
class StorageNoticesAsking {
public:
    // A save under source succeeded: clears the save error when that source set it.
    virtual void noteSaveSucceeded(const QString& source) = 0;
    virtual void reportSaveFailure(const QString& source, const QString& message) = 0;

protected:
    ~StorageNoticesAsking() = default;
};

} // namespace pelicarte
