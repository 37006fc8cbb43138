#pragma once

#include "PelicarteKit/screens/sessionwindow/SessionWindowOpening.h"

#include <QObject>

namespace pelicarte {

class SessionWindowsAsking;
class SessionWindowsReading;

// Opens a session window for each request the model publishes after it was made (a clicked
// notice, or any part that asked the model to show a session in its own window), then clears the
// request. A request already pending when it is made is left alone. One per main window.
class NotificationSessionOpener : public QObject {
    Q_OBJECT

public:
    NotificationSessionOpener(const SessionWindowsReading& windows, SessionWindowsAsking& asking,
                              SessionWindowOpening& opening, QObject* parent);
};

} // namespace pelicarte
