#pragma once

#include "PelicarteKit/events/PublishedNotifier.h"

#include <functional>
#include <utility>

namespace pelicarte {

// One published property of a GUI-thread model object. A write announces (aboutToChange), hands
// the new value to every live subscriber, then stores it, so a subscriber that reads the property
// in its handler still sees the old value; then the change observer, if any, runs with the old
// value. Equal writes announce and deliver too: callers and observers compare for themselves.
// Each store, quiet ones included, advances the revision, so a value worked out from the property
// is fresh while the revision it was worked out at still holds.
template <typename T> class Published : public PublishedNotifier {
public:
    using Handler = std::function<void(const T&)>;
    using Observer = std::function<void(const T& oldValue)>;

    explicit Published(T initial = T{}) : m_value(std::move(initial)) {}
    // A property of owner, one of its children.
    Published(QObject* owner, T initial) : PublishedNotifier(owner), m_value(std::move(initial)) {}

    const T& get() const { return m_value; }
    const T& operator()() const { return m_value; }
    quint64 revision() const { return m_revision; }

    void set(T value) {
        Q_EMIT aboutToChange();
        deliver(&value);
        T old = std::exchange(m_value, std::move(value));
        ++m_revision;
        if (m_observer)
            m_observer(old);
    }

    // Stores without announcing, delivering or observing: for a first value computed after the
    // property was built.
    void setQuietly(T value) {
        m_value = std::move(value);
        ++m_revision;
    }

    // Changes the value where it stands without announcing, delivering or observing: readers see
    // it at once, and announceChanges() then tells subscribers of many such changes in one write.
    template <typename Change> void changeQuietly(Change&& change) {
        std::forward<Change>(change)(m_value);
        ++m_revision;
    }

    // Announces and delivers the value as it stands, once for the quiet changes before it; the
    // observer is not run, as whoever changed the value knows what changed.
    void announceChanges() {
        Q_EMIT aboutToChange();
        deliver(&m_value);
    }

    // The one change observer, run after each write has stored its value.
    void observe(Observer observer) { m_observer = std::move(observer); }

    // One write of a changed copy.
    template <typename Change> void modify(Change&& change) {
        T copy = m_value;
        std::forward<Change>(change)(copy);
        set(std::move(copy));
    }

    // Delivers the current value at once, then every later write while context lives.
    void subscribe(QObject* context, Handler handler) const {
        handler(m_value);
        addSubscriber(context, [handler = std::move(handler)](const void* value) {
            handler(*static_cast<const T*>(value));
        });
    }

private:
    T m_value;
    quint64 m_revision = 0;
    Observer m_observer;
};

} // namespace pelicarte
