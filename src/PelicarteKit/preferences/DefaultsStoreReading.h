#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace pelicarte {

// The typed reads of a user-defaults domain, with a presence test. A value that does not convert
// reads as false or 0.
class DefaultsStoreReading {
public:
    // The process's own domain.
    static const DefaultsStoreReading& standard();

    virtual bool contains(const QString& key) const = 0;
    virtual bool boolValue(const QString& key) const = 0;
    virtual qint64 integerValue(const QString& key) const = 0;
    virtual double doubleValue(const QString& key) const = 0;
    // Present only when the stored value is text.
    virtual std::optional<QString> string(const QString& key) const = 0;
    // Present only when the stored value is a list whose every element is text.
    virtual std::optional<QStringList> stringArray(const QString& key) const = 0;
    // Present only when the stored value is a dictionary.
    virtual std::optional<QVariantMap> dictionary(const QString& key) const = 0;
    virtual std::optional<QByteArray> data(const QString& key) const = 0;

protected:
    ~DefaultsStoreReading() = default;
};

} // namespace pelicarte
