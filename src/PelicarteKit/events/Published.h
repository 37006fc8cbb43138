#pragma once

#include "PelicarteKit/events/PublishedNotifier.h"

#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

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
        // A handler may subscribe or unsubscribe: walk a copy.
        const auto subscribers = m_subscribers;
        for (const auto& subscriber : subscribers)
            if (subscriber.context)
                subscriber.handler(value);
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

    // The one change observer, run after each write has stored its value.
    void observe(Observer observer) { m_observer = std::move(observer); }

    // One write of a changed copy.
    template <typename Change> void modify(Change&& change) {
        T copy = m_value;
        std::forward<Change>(change)(copy);
        set(std::move(copy));
    }

    // Delivers the current value at once, then every later write while context lives.
    void subscribe(QObject* context, Handler handler) {
        handler(m_value);
        prune();
        m_subscribers.push_back({QPointer<QObject>(context), std::move(handler)});
    }

private:
    struct Subscriber {
        QPointer<QObject> context;
        Handler handler;
    };

    void prune() {
        std::erase_if(m_subscribers, [](const Subscriber& s) { return s.context.isNull(); });
    }

    T m_value;
    quint64 m_revision = 0;
    std::vector<Subscriber> m_subscribers;
    Observer m_observer;
};

} // namespace pelicarte
