#pragma once

#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSettings;

namespace pelicarte {

// A user-defaults domain over QSettings: typed reads with a presence test, typed writes and
// removal. Reads convert as user defaults do: a value that does not convert reads as false or 0.
// QSettings' INI files keep only text for plain values, so a stored list of one text reads back
// as that text: the list reads accept it as a one-element list.
class DefaultsStore : public DefaultsStoreReading, public DefaultsStoreAsking {
public:
    explicit DefaultsStore(std::unique_ptr<QSettings> settings);
    virtual ~DefaultsStore();
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // The process's own domain (organisation and application "Pelicarte").
    static std::shared_ptr<DefaultsStore> standard();
    // A domain in one INI file, for a model given stores of its own.
    static std::shared_ptr<DefaultsStore> inFile(const QString& path);

    bool contains(const QString& key) const override;
    bool boolValue(const QString& key) const override;
    qint64 integerValue(const QString& key) const override;
    double doubleValue(const QString& key) const override;
    std::optional<QString> string(const QString& key) const override;
    std::optional<QStringList> stringArray(const QString& key) const override;
    std::optional<QVariantMap> dictionary(const QString& key) const override;
    std::optional<QByteArray> data(const QString& key) const override;

    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    void sync() override;
    QSettings& settings() override { return *m_settings; }

private:
    QVariant object(const QString& key) const;

    std::unique_ptr<QSettings> m_settings;
};

} // namespace pelicarte
