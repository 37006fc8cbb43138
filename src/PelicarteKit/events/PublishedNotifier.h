#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace pelicarte {

// The signal half of Published<T> (a template cannot declare signals), and its subscribers,
// which hold the value by an untyped pointer: the list and its walk are compiled once here rather
// than for every value type in every file that publishes or subscribes.
class PublishedNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // Emitted by every write, equal values included, before subscribers see the new value.
    void aboutToChange();

protected:
    // A subscriber's handler, given a pointer to the value of the Published<T> it subscribed to.
    using ErasedHandler = std::function<void(const void*)>;

    // Adds a subscriber that lives as long as context, dropping those whose context is gone.
    void addSubscriber(QObject* context, ErasedHandler handler) const;
    // Hands value to every live subscriber.
    void deliver(const void* value) const;

private:
    struct Subscriber {
        QPointer<QObject> context;
        ErasedHandler handler;
    };

    // Reading a value and following it are one right: a const holder may subscribe.
    mutable std::vector<Subscriber> m_subscribers;
};

} // namespace pelicarte
