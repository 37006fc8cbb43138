#pragma once

#include <QString>
#include <QVariant>

class QSettings;

namespace pelicarte {

// The writes of a user-defaults domain, and the domain itself for the Core pieces that take
// settings.
class DefaultsStoreAsking {
public:
    // The process's own domain.
    static DefaultsStoreAsking& standard();

    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Writes pending changes to the file (QSettings otherwise writes them later).
    virtual void sync() = 0;
    virtual QSettings& settings() = 0;

protected:
    ~DefaultsStoreAsking() = default;
};

} // namespace pelicarte
