/*
 * Keeps preferences in a QSettings object and hands them out as typed values. Each typed getter
 * reads through object(), directly or by way of another getter; those returning an optional give
 * nothing when the stored type does not fit, while the Boolean and number getters leave conversion
 * to DefaultsValue.
 */
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "PelicarteCore/persistence/DefaultsValue.h"

#include <QSettings>

namespace pelicarte {

using DefaultsValue::isText;

DefaultsStore::DefaultsStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings)) {}

DefaultsStore::~DefaultsStore() = default;

std::shared_ptr<DefaultsStore> DefaultsStore::standard() {
    // Created on first use and held until the program ends, so the references returned by both
    // interfaces' standard() outlive the temporary pointer they come from and share one store.
    static const auto store = std::make_shared<DefaultsStore>(
        std::make_unique<QSettings>(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte")));
    return store;
}

const DefaultsStoreReading& DefaultsStoreReading::standard() {
    return *DefaultsStore::standard();
}

DefaultsStoreAsking& DefaultsStoreAsking::standard() {
    return *DefaultsStore::standard();
}

std::shared_ptr<DefaultsStore> DefaultsStore::inFile(const QString& path) {
    return std::make_shared<DefaultsStore>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

QVariant DefaultsStore::object(const QString& key) const {
    // A missing key yields an invalid QVariant.
    return m_settings->value(key);
}

bool DefaultsStore::contains(const QString& key) const {
    return m_settings->contains(key);
}

bool DefaultsStore::boolValue(const QString& key) const {
    return DefaultsValue::boolean(object(key));
}

qint64 DefaultsStore::integerValue(const QString& key) const {
    // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<qint64>(doubleValue(key));
}

double DefaultsStore::doubleValue(const QString& key) const {
    return DefaultsValue::number(object(key));
}

std::optional<QString> DefaultsStore::string(const QString& key) const {
    const QVariant value = object(key);
    return isText(value) ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QStringList> DefaultsStore::stringArray(const QString& key) const {
    const QVariant value = object(key);
    // A settings file in INI format returns a list of one text as a bare string, so a single text
    // counts as a list of one.
    if (isText(value))
        return QStringList{value.toString()};
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& element : value.toList()) {
        // One element that is not text rejects the whole list rather than shortening it.
        if (!isText(element))
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

std::optional<QVariantMap> DefaultsStore::dictionary(const QString& key) const {
    const QVariant value = object(key);
    return value.typeId() == QMetaType::QVariantMap ? std::optional(value.toMap()) : std::nullopt;
}

std::optional<QByteArray> DefaultsStore::data(const QString& key) const {
    const QVariant value = object(key);
    return value.typeId() == QMetaType::QByteArray ? std::optional(value.toByteArray())
                                                   : std::nullopt;
}

void DefaultsStore::set(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
}

void DefaultsStore::remove(const QString& key) {
    // QSettings also removes the keys nested below this one: removing "a" takes "a/b" with it.
    m_settings->remove(key);
}

void DefaultsStore::sync() {
    // QSettings may hold changes in memory for a while; this writes them out now and picks up
    // changes made elsewhere.
    m_settings->sync();
}

} // namespace pelicarte
