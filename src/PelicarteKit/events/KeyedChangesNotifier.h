#pragma once

#include <QObject>

namespace pelicarte {

// The signal half of KeyedChanges<Key, Facet> (a template cannot declare signals): it asks for
// one delivery on the next turn of the event loop however many notes come before it.
class KeyedChangesNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // Once per turn that noted a key; the keys noted since the last one are readable meanwhile.
    void changed();

protected:
    void scheduleDelivery();
    // Hands the keys noted so far to this turn's changed().
    virtual void deliverNoted() = 0;

private:
    bool m_scheduled = false;
};

} // namespace pelicarte
