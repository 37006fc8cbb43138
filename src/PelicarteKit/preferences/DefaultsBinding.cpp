/*
 * Turns ids, property names and stored switches into the forms that preference bindings use.
 */
#include "PelicarteKit/preferences/DefaultsBinding.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte::DefaultsBinding {

QVariant uuidOrNothing(const std::optional<QUuid>& id) {
    // No id becomes an invalid QVariant, which makes persistOnChange() remove the key.
    return id ? QVariant(json::uuidText(*id)) : QVariant();
}

QString preferenceKey(const char* property) {
    return QStringLiteral("pelicarte.") + QLatin1String(property);
}

void readSwitch(Published<bool>& property, const DefaultsStoreReading& store, const char* name) {
    const QString key = preferenceKey(name);
    // Without this test a missing key could replace the property's default.
    if (store.contains(key))
        property.set(store.boolValue(key));
}

} // namespace pelicarte::DefaultsBinding
