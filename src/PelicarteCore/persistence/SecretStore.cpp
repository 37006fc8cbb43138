// Before any Qt header: GLib names a field "signals", which Qt's keyword macro would replace.
#include <libsecret/secret.h>

#include "PelicarteCore/persistence/SecretStore.h"

#include "PelicarteCore/persistence/SecretStoreError.h"

#include <memory>

namespace pelicarte {

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {"com.norvanta.pelicarte.Secret",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;
using Value = std::unique_ptr<SecretValue, SecretValueDeleter>;

Attributes attributes(const QString& service, const QString& account) {
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(table, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(table, g_strdup("account"), g_strdup(account.toUtf8().constData()));
    return Attributes(table);
}

// Turns a failed call's GError into the store's error and releases it.
[[noreturn]] void raise(GError* error) {
    const int status = error ? error->code : -1;
    const QString message = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    if (message.isEmpty())
        throw SecretStoreError(status);
    throw SecretStoreError(status, message);
}

// An absent answer counts only from a service that could have held the item: one whose default
// collection exists and is unlocked. Otherwise callers would take "absent" for "never stored" and
// make new secrets over old ones.
void requireUsableDefaultCollection() {
    GError* error = nullptr;
    const std::unique_ptr<SecretService, ObjectDeleter> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
    if (!service)
        raise(error);
    const std::unique_ptr<SecretCollection, ObjectDeleter> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, nullptr, &error));
    if (error)
        raise(error);
    if (!collection)
        throw SecretStoreError(-1, QStringLiteral("The Secret Service has no default collection."));
    if (secret_collection_get_locked(collection.get()))
        throw SecretStoreError(
            -1, QStringLiteral("The Secret Service's default collection is locked."));
}

} // namespace

SecretStore::SecretStore(QString service) : m_service(std::move(service)) {}

void SecretStore::save(const QByteArray& data, const QString& account) {
    // The service replaces an item with the same attributes in place, so the old secret stays
    // readable until the new one is stored, and stays when storing fails.
    const Value value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
    const QByteArray label = (QStringLiteral("Pelicarte ") + account).toUtf8();
    GError* error = nullptr;
    if (!secret_service_store_sync(nullptr, schema(), attributes(m_service, account).get(),
                                   SECRET_COLLECTION_DEFAULT, label.constData(), value.get(),
                                   nullptr, &error))
        raise(error);
}

std::optional<QByteArray> SecretStore::load(const QString& account) {
    GError* error = nullptr;
    const Value value(secret_service_lookup_sync(
        nullptr, schema(), attributes(m_service, account).get(), nullptr, &error));
    if (error)
        raise(error);
    if (!value) {
        requireUsableDefaultCollection();
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, static_cast<qsizetype>(length));
}

void SecretStore::remove(const QString& account) {
    GError* error = nullptr;
    // A missing item answers false without an error.
    secret_service_clear_sync(nullptr, schema(), attributes(m_service, account).get(), nullptr,
                              &error);
    if (error)
        raise(error);
}

} // namespace pelicarte
