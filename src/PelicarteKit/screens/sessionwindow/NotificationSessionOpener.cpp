#include "PelicarteKit/screens/sessionwindow/NotificationSessionOpener.h"

#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include <QPointer>
#include <QTimer>

namespace pelicarte {

NotificationSessionOpener::NotificationSessionOpener(const SessionWindowsReading& windows,
                                                     SessionWindowsAsking& asking,
                                                     SessionWindowOpening& opening, QObject* parent)
    : QObject(parent) {
    windows.sessionWindowOpenRequest().subscribe(
        this, [this, &asking, &opening,
               first = true](const std::optional<SessionWindowOpenRequest>& request) mutable {
            if (std::exchange(first, false) || !request)
                return;
            opening.requestSessionWindow(request->key);
            // The value is stored only after its subscribers have seen it: clear it a turn later,
            // unless a newer request has taken its place.
            QTimer::singleShot(0, this, [&asking, handled = *request] {
                asking.clearHandledSessionWindowOpenRequest(handled);
            });
        });
}

} // namespace pelicarte
