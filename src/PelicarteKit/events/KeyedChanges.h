#pragma once

#include "PelicarteKit/events/KeyedChangesNotifier.h"

#include <QFlags>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace pelicarte {

// Which keys of an owner's state changed, and in what (the facets), coalesced per turn of the
// event loop. The owner notes a key where it writes the value; on the next turn one changed()
// carries each key noted since the last one once, with every facet noted for it. A reader follows
// the keys it shows instead of diffing the whole value.
template <typename Key, typename Facet> class KeyedChanges : public KeyedChangesNotifier {
public:
    using Facets = QFlags<Facet>;
    using Changes = QHash<Key, Facets>;

    // A child of owner.
    explicit KeyedChanges(QObject* owner) : KeyedChangesNotifier(owner) {}

    void note(const Key& key, Facets facets) {
        if (!facets)
            return;
        m_noted[key] |= facets;
        scheduleDelivery();
    }

    // Whether any key of a turn's changes changed in one of the facets.
    static bool anyIn(const Changes& changes, Facets facets) {
        return std::any_of(changes.cbegin(), changes.cend(),
                           [facets](Facets noted) { return bool(noted & facets); });
    }

    // Adds to into each key of a turn's changes that changed in one of the facets and that accept
    // takes.
    template <typename Accept>
    static void collectKeys(const Changes& changes, Facets facets, QSet<Key>& into, Accept accept) {
        for (auto change = changes.cbegin(); change != changes.cend(); ++change)
            if ((change.value() & facets) && accept(change.key()))
                into.insert(change.key());
    }
    static void collectKeys(const Changes& changes, Facets facets, QSet<Key>& into) {
        collectKeys(changes, facets, into, [](const Key&) { return true; });
    }

    // Calls handler with each turn's changes while context lives. A note made by the handler
    // comes with the next turn.
    template <typename Handler>
    QMetaObject::Connection subscribe(const QObject* context, Handler handler) const {
        return connect(this, &KeyedChangesNotifier::changed, context,
                       [this, handler = std::move(handler)] { handler(m_delivered); });
    }

private:
    void deliverNoted() override {
        m_delivered = std::exchange(m_noted, {});
        Q_EMIT changed();
        m_delivered.clear();
    }

    Changes m_noted;
    Changes m_delivered;
};

} // namespace pelicarte
