#pragma once

#include "PelicarteKit/sampling/StatusSamplingReading.h"

#include <QFlags>
#include <QList>
#include <QObject>

#include <utility>

class QEvent;

namespace pelicarte {

class NextTurnRedraw;
class PublishedNotifier;

// The one notice that the computed groups, or what their views show beside them, may have
// changed, for the views and item models that list the groups: once per turn of the event loop
// however many of the values they are worked out from were written. A turn's samples come in the
// turn the sampler delivers them, with the values written before them.
class SessionGroupChanges : public QObject {
    Q_OBJECT

public:
    using SampleChanges = StatusSamplingReading::SampleChanges;

    // What a follower lists. A workspace's own sessions are worked out without the recently used
    // list, which typing rewrites every second: following it would redo a large workspace's list
    // beside each second's echo.
    enum class Listing { groups, workspaceSessions };

    enum class Input {
        listed = 0x1,       // a value every listing is worked out from
        recentlyUsed = 0x2, // the recently used sessions, which only the groups list
    };
    using Inputs = QFlags<Input>;

    struct Sources {
        // The written values the groups, their rows and their sections are worked out from.
        QList<const PublishedNotifier*> listed;
        const PublishedNotifier& recentlyUsed;
        const StatusSamplingReading& sampling;
    };

    // One turn's change: the inputs written, and the samples delivered (every facet).
    struct Change {
        Inputs inputs;
        const SampleChanges::Changes& sampled;

        // Whether a listing of the groups may have changed, samples aside.
        bool touchesUnsampled(Listing listing) const;
        // Whether it may have changed, in what its groups and rows show of the samples too.
        bool touches(Listing listing) const;
    };

    SessionGroupChanges(Sources sources, QObject* parent = nullptr);

    // The sampled facts the groups and their rows show, and whether a session has a screen at all
    // or showed an agent (which decides whether it counts as an agent's or only as another
    // terminal); not what the screen says, its folder or its tool activity.
    static SampleChanges::Facets sampledFacets();

    // Calls handler with each turn's change while context lives.
    template <typename Handler>
    QMetaObject::Connection subscribe(const QObject* context, Handler handler) const {
        return connect(this, &SessionGroupChanges::changed, context,
                       [this, handler = std::move(handler)] { handler(*m_delivered); });
    }
    // Schedules the redraw now, and redraws with each change of the listing; unsampled for a
    // follower that hears the samples by session itself.
    void follow(NextTurnRedraw& redraw, Listing listing = Listing::groups) const;
    void followUnsampled(NextTurnRedraw& redraw, Listing listing = Listing::groups) const;

Q_SIGNALS:
    // Once per turn that wrote an input or delivered samples; the change is readable meanwhile.
    void changed();

protected:
    void customEvent(QEvent* event) override;

private:
    void note(Inputs inputs);
    void deliver(const SampleChanges::Changes& sampled);

    Inputs m_noted;
    bool m_scheduled = false;
    const Change* m_delivered = nullptr;
};

} // namespace pelicarte
