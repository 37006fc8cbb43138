#pragma once

#include "DictationKit/desktop/RunningApplication.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace dictation {

class DesktopWindows;

// Remembers the application whose window was active last, other than the host itself (known by
// its process id): the typing target when the engine has none of its own. Follows the window
// manager's _NET_ACTIVE_WINDOW on the root window over a connection of its own. GUI thread.
class FrontmostAppTracker {
public:
    explicit FrontmostAppTracker(qint64 selfPid = QCoreApplication::applicationPid());
    virtual ~FrontmostAppTracker();
    FrontmostAppTracker(const FrontmostAppTracker&) = delete;
    FrontmostAppTracker& operator=(const FrontmostAppTracker&) = delete;

    virtual std::optional<RunningApplication> lastNonSelfApp() const { return lastNonSelfApp_; }
    // False when there is no such application or it is gone; true once activation is asked for,
    // whether or not the window manager grants it.
    virtual bool activatePrevious();

private:
    void readEvents();
    void noteActiveWindow();

    qint64 selfPid_;
    std::unique_ptr<DesktopWindows> desktop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<RunningApplication> lastNonSelfApp_;
};

} // namespace dictation
