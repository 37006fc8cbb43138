/*
 * Keeps a record of the last active window that belongs to another process, and reactivates it on
 * request. The constructor subscribes to root property changes and then reads the current state,
 * so the record does not wait for a first change. After that, a socket notifier wakes the event
 * loop, which drains the connection and looks the active window up again when that property
 * changes.
 */
#include "DictationKit/desktop/FrontmostAppTracker.h"

#include "DictationKit/desktop/DesktopWindows.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace dictation {

FrontmostAppTracker::FrontmostAppTracker(qint64 selfPid)
    : selfPid_(selfPid), desktop_(std::make_unique<DesktopWindows>()) {
    if (!desktop_->isConnected())
        return;
    desktop_->watchRootProperties();
    noteActiveWindow();
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(desktop_->connection()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readEvents(); });
}

FrontmostAppTracker::~FrontmostAppTracker() = default;

bool FrontmostAppTracker::activatePrevious() {
    if (!lastNonSelfApp_ || !desktop_->isAlive(*lastNonSelfApp_))
        return false;
    desktop_->requestActivation(lastNonSelfApp_->window);
    return true;
}

void FrontmostAppTracker::readEvents() {
    // Replies read on the way may queue further events: the loop takes them too.
    while (xcb_generic_event_t* event = xcb_poll_for_event(desktop_->connection())) {
        // The mask removes the top bit, which marks events sent by another client.
        const bool activeWindowChanged =
            (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                desktop_->activeWindowAtom();
        std::free(event);
        if (activeWindowChanged)
            noteActiveWindow();
    }
}

void FrontmostAppTracker::noteActiveWindow() {
    const std::optional<RunningApplication> app = desktop_->application(desktop_->activeWindow());
    // A window with no known application, or one of this process, leaves the earlier record
    // standing.
    if (app && app->pid != selfPid_)
        lastNonSelfApp_ = app;
}

} // namespace dictation
