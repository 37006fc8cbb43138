// Before any Qt header: GLib names a field "signals", which Qt's keyword macro would replace.
#include <libsecret/secret.h>

#include "PelicarteCore/persistence/SecretStore.h"

#include "PelicarteCore/persistence/SecretStoreError.h"

#include <condition_variable>
#include <memory>
#include <mutex>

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

using Service = std::unique_ptr<SecretService, ObjectDeleter>;

Service connectedService() {
    GError* error = nullptr;
    Service service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
    if (!service)
        raise(error);
    return service;
}

struct ListDeleter {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ObjectList = std::unique_ptr<GList, ListDeleter>;

// One unlock prompt at a time for the whole process. A call that finds what it needs locked while
// another call's prompt is open takes that prompt's answer rather than raising its own, so needs
// that come together (panes reconnecting to one server, the start's reads) meet one prompt; a
// later need, after the answer, may ask again.
class UnlockPrompt {
public:
    // True when the objects (items or collections) are unlocked now. A dismissed prompt, a
    // refusal and a failed call all leave them locked.
    bool unlock(SecretService* service, GList* objects) {
        std::unique_lock lock(m_lock);
        while (m_open) {
            const quint64 seen = m_answers;
            m_answered.wait(lock, [&] { return m_answers != seen; });
            if (!m_unlocked)
                return false;
        }
        m_open = true;
        lock.unlock();
        GError* error = nullptr;
        const gint count = secret_service_unlock_sync(service, objects, nullptr, nullptr, &error);
        const bool unlocked = !error && count == gint(g_list_length(objects));
        if (error)
            g_error_free(error);
        lock.lock();
        m_open = false;
        ++m_answers;
        m_unlocked = unlocked;
        m_answered.notify_all();
        return unlocked;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_open = false;
    quint64 m_answers = 0;
    bool m_unlocked = false;
};

UnlockPrompt& unlockPrompt() {
    static UnlockPrompt prompt;
    return prompt;
}

// Objects that are unlocked already need no prompt; otherwise the one prompt decides.
void unlockOrRaise(SecretService* service, GList* objects) {
    if (objects && !unlockPrompt().unlock(service, objects))
        throw SecretStoreError::locked();
}

// The locked items of the account, unlocked before the service would prompt for each on its own.
void unlockMatchingItems(GHashTable* attributes) {
    const Service service = connectedService();
    GError* error = nullptr;
    const ObjectList found(secret_service_search_sync(service.get(), schema(), attributes,
                                                      SECRET_SEARCH_ALL, nullptr, &error));
    if (error)
        raise(error);
    GList* locked = nullptr;
    for (GList* item = found.get(); item; item = item->next)
        if (secret_item_get_locked(SECRET_ITEM(item->data)))
            locked = g_list_prepend(locked, g_object_ref(item->data));
    const ObjectList toUnlock(locked);
    unlockOrRaise(service.get(), toUnlock.get());
}

using Collection = std::unique_ptr<SecretCollection, ObjectDeleter>;

Collection defaultCollection(SecretService* service) {
    GError* error = nullptr;
    Collection collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (error)
        raise(error);
    if (!collection)
        throw SecretStoreError(-1, QStringLiteral("The Secret Service has no default collection."));
    return collection;
}

// New items go to the default collection: unlocked first through the one prompt. True when it was
// locked (and is unlocked now).
bool unlockDefaultCollection() {
    const Service service = connectedService();
    const Collection collection = defaultCollection(service.get());
    if (!secret_collection_get_locked(collection.get()))
        return false;
    const ObjectList objects(g_list_prepend(nullptr, g_object_ref(collection.get())));
    unlockOrRaise(service.get(), objects.get());
    return true;
}

Value lookup(GHashTable* attributes) {
    GError* error = nullptr;
    Value value(secret_service_lookup_sync(nullptr, schema(), attributes, nullptr, &error));
    if (error)
        raise(error);
    return value;
}

} // namespace

SecretStore::SecretStore(QString service) : m_service(std::move(service)) {}

void SecretStore::save(const QByteArray& data, const QString& account) {
    // The service replaces an item with the same attributes in place, so the old secret stays
    // readable until the new one is stored, and stays when storing fails.
    const Value value(secret_value_new(data.constData(), data.size(), "application/octet-stream"));
    const QByteArray label = (QStringLiteral("Pelicarte ") + account).toUtf8();
    unlockDefaultCollection();
    GError* error = nullptr;
    if (!secret_service_store_sync(nullptr, schema(), attributes(m_service, account).get(),
                                   SECRET_COLLECTION_DEFAULT, label.constData(), value.get(),
                                   nullptr, &error))
        raise(error);
}

std::optional<QByteArray> SecretStore::load(const QString& account) {
    const Attributes matching = attributes(m_service, account);
    unlockMatchingItems(matching.get());
    Value value = lookup(matching.get());
    // An absent answer counts only from a service that could have held the item: one whose
    // default collection exists and is unlocked, since a service may keep a locked collection's
    // items out of a search. Otherwise callers would take "absent" for "never stored" and make
    // new secrets over old ones.
    if (!value && unlockDefaultCollection())
        value = lookup(matching.get());
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return QByteArray(bytes, static_cast<qsizetype>(length));
}

void SecretStore::remove(const QString& account) {
    const Attributes matching = attributes(m_service, account);
    unlockMatchingItems(matching.get());
    GError* error = nullptr;
    // A missing item answers false without an error.
    secret_service_clear_sync(nullptr, schema(), matching.get(), nullptr, &error);
    if (error)
        raise(error);
}

} // namespace pelicarte
