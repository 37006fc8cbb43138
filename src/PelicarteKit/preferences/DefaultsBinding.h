#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>

// Ties a published value to its key in a user-defaults domain: read once, written on each change.
namespace pelicarte::DefaultsBinding {

// Writes property under key whenever its value really changes; an invalid encoding removes the
// key.
template <typename T, typename Encode>
void persistOnChange(Published<T>& property, std::shared_ptr<DefaultsStore> store, QString key,
                     Encode encode) {
    property.observe(
        [&property, store = std::move(store), key = std::move(key), encode](const T& old) {
            if (property.get() == old)
                return;
            const QVariant value = encode(property.get());
            if (value.isValid())
                store->set(key, value);
            else
                store->remove(key);
        });
}

QVariant plain(const auto& value) {
    return QVariant::fromValue(value);
}

QVariant uuidOrNothing(const std::optional<QUuid>& id);

// "pelicarte." and the property's name.
QString preferenceKey(const char* property);

// Sets property to the stored Boolean when the store holds the key.
void readSwitch(Published<bool>& property, const DefaultsStore& store, const char* name);

} // namespace pelicarte::DefaultsBinding
