#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QObject>

#include <functional>

namespace pelicarte {

class SessionWindows;

// Opens a session window for each request the model publishes after it was made (a clicked
// notice, or any part that asked the model to show a session in its own window), then clears the
// request. A request already pending when it is made is left alone. One per main window.
class NotificationSessionOpener : public QObject {
    Q_OBJECT

public:
    // Opens the session's window, or brings forward the one already open.
    using OpenWindow = std::function<void(const SessionWindowKey&)>;

    NotificationSessionOpener(SessionWindows& windows, OpenWindow openWindow, QObject* parent);
};

} // namespace pelicarte
