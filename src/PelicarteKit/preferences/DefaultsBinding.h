#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

// Ties a published value to its key in a user-defaults domain: read once, written on each change.
namespace pelicarte::DefaultsBinding {

// Writes property under key whenever its value really changes; an invalid encoding removes the
// key.
template <typename T, typename Encode>
void persistOnChange(Published<T>& property, DefaultsStoreAsking& store, QString key,
                     Encode encode) {
    property.observe([&property, &store, key = std::move(key), encode](const T& old) {
        if (property.get() == old)
            return;
        const QVariant value = encode(property.get());
        if (value.isValid())
            store.set(key, value);
        else
            store.remove(key);
    });
}

QVariant plain(const auto& value) {
    return QVariant::fromValue(value);
}

QVariant uuidOrNothing(const std::optional<QUuid>& id);

// "pelicarte." and the property's name.
QString preferenceKey(const char* property);

// Sets property to the stored Boolean when the store holds the key.
void readSwitch(Published<bool>& property, const DefaultsStoreReading& store, const char* name);

// A saved map of texts whose values are raw values of V: ignored whole when any value is not
// text; values that name no V are skipped.
template <typename V, typename Decode>
QHash<QString, V> rawValueMap(const DefaultsStoreReading& defaults, const QString& key,
                              Decode decode) {
    QHash<QString, V> result;
    const std::optional<QVariantMap> stored = defaults.dictionary(key);
    if (!stored)
        return result;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        if (const std::optional<V> value = decode(it.value().toString()))
            result.insert(it.key(), *value);
    }
    return result;
}

} // namespace pelicarte::DefaultsBinding
