/*
 * Gathers writes to many values and deliveries of samples into one changed signal. Writes go
 * through note, which collects flags and posts one event for them; samples go straight to deliver
 * and take along the flags noted so far. Subscribers run inside deliver, while m_delivered points
 * at the change, and the two follow methods filter it before redrawing.
 */
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/events/PublishedNotifier.h"

#include <QCoreApplication>
#include <QEvent>

namespace pelicarte {

SessionGroupChanges::SessionGroupChanges(Sources sources, QObject* parent) : QObject(parent) {
    for (const PublishedNotifier* input : sources.listed)
        connect(input, &PublishedNotifier::aboutToChange, this, [this] { note(Input::listed); });
    connect(&sources.recentlyUsed, &PublishedNotifier::aboutToChange, this,
            [this] { note(Input::recentlyUsed); });
    // The samples are delivered a turn after they were written, coalesced: they go on at once.
    sources.sampling.sampleChanges().subscribe(
        this, [this](const SampleChanges::Changes& changes) { deliver(changes); });
}

SessionGroupChanges::SampleChanges::Facets SessionGroupChanges::sampledFacets() {
    using Facet = StatusSamplingReading::SampleFacet;
    return Facet::state | Facet::rateLimit | Facet::subagents | Facet::agentKind |
           Facet::screenSeen | Facet::agentSeen;
}

bool SessionGroupChanges::Change::touchesUnsampled(Listing listing) const {
    return inputs.testFlag(Input::listed) ||
           (listing == Listing::groups && inputs.testFlag(Input::recentlyUsed));
}

bool SessionGroupChanges::Change::touches(Listing listing) const {
    return touchesUnsampled(listing) || SampleChanges::anyIn(sampled, sampledFacets());
}

void SessionGroupChanges::follow(NextTurnRedraw& redraw, Listing listing) const {
    // Scheduled without waiting for a change, so the follower also shows what was there before it
    // subscribed.
    redraw.schedule();
    subscribe(&redraw, [&redraw, listing](const Change& change) {
        if (change.touches(listing))
            redraw.redrawNow();
    });
}

void SessionGroupChanges::followUnsampled(NextTurnRedraw& redraw, Listing listing) const {
    redraw.schedule();
    subscribe(&redraw, [&redraw, listing](const Change& change) {
        if (change.touchesUnsampled(listing))
            redraw.redrawNow();
    });
}

// A written value is stored after its subscribers heard of it: the notice waits for the next
// turn, after the sampler's delivery of that turn, if any, which carries it.
void SessionGroupChanges::note(Inputs inputs) {
    m_noted |= inputs;
    if (m_scheduled)
        return;
    m_scheduled = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
}

void SessionGroupChanges::customEvent(QEvent* event) {
    if (event->type() != QEvent::User)
        return;
    // Cleared before delivering, so a value written by a subscriber posts a fresh event.
    m_scheduled = false;
    // A sample delivery may have taken the flags in the meantime; then no second notice goes out.
    if (m_noted)
        deliver({});
}

void SessionGroupChanges::deliver(const SampleChanges::Changes& sampled) {
    // The flags are emptied before the signal, so a subscriber's write counts for the next notice.
    // The change lives in this call's frame: subscribers may read it during the signal but must
    // not keep a reference.
    const Change change{std::exchange(m_noted, {}), sampled};
    m_delivered = &change;
    Q_EMIT changed();
    m_delivered = nullptr;
}

} // namespace pelicarte
