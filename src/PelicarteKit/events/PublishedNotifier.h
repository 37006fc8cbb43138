#pragma once

#include <QObject>

namespace pelicarte {

// The signal half of Published<T> (a template cannot declare signals).
class PublishedNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // Emitted by every write, equal values included, before subscribers see the new value.
    void aboutToChange();
};

} // namespace pelicarte
