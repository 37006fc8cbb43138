/*
 * Keeps the subscriber list, purging dead contexts on each addition and skipping them on delivery.
 */
#include "PelicarteKit/events/PublishedNotifier.h"

namespace pelicarte {

void PublishedNotifier::addSubscriber(QObject* context, ErasedHandler handler) const {
    std::erase_if(m_subscribers, [](const Subscriber& s) { return s.context.isNull(); });
    m_subscribers.push_back({QPointer<QObject>(context), std::move(handler)});
}

void PublishedNotifier::deliver(const void* value) const {
    // A handler may subscribe or unsubscribe: walk a copy.
    const auto subscribers = m_subscribers;
    // Each context is tested just before its call, as an earlier handler may have destroyed it; a
    // subscriber added meanwhile waits for the next delivery.
    for (const auto& subscriber : subscribers)
        if (subscriber.context)
            subscriber.handler(value);
}

} // namespace pelicarte
