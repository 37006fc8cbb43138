#include "PelicarteKit/sessionwindow/NotificationSessionOpener.h"

#include "PelicarteKit/windows/SessionWindows.h"

#include <QPointer>
#include <QTimer>

namespace pelicarte {

NotificationSessionOpener::NotificationSessionOpener(SessionWindows& windows,
                                                     SessionWindowOpening& opening, QObject* parent)
    : QObject(parent) {
    auto& published = windows.sessionWindowOpenRequest;
    published.subscribe(this, [this, &published, &opening, first = true](
                                  const std::optional<SessionWindowOpenRequest>& request) mutable {
        if (std::exchange(first, false) || !request)
            return;
        opening.requestSessionWindow(request->key);
        // The value is stored only after its subscribers have seen it: clear it a turn later,
        // unless a newer request has taken its place.
        QTimer::singleShot(0, this, [&published, handled = *request] {
            if (published() == handled)
                published.set(std::nullopt);
        });
    });
}

} // namespace pelicarte
