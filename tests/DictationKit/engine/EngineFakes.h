#pragma once

#include "DictationKit/commands/DictationSpeechAnnouncing.h"
#include "DictationKit/desktop/FrontmostAppTracker.h"
#include "DictationKit/desktop/KeystrokeTyping.h"

#include <QStringList>

namespace dictation::testing {

class SilentAnnouncer : public DictationSpeechAnnouncing {
public:
    void announce(const QString& text) override { announced.append(text); }
    bool isSpeaking() const override { return speaking; }

    QStringList announced;
    bool speaking = false;
};

// The application in front is whatever the test says.
class StubTracker : public FrontmostAppTracker {
public:
    // Keeps the address, not a copy: a later assignment to the target is seen by the next query,
    // and the target must outlive the tracker.
    explicit StubTracker(const KeystrokeTyping::Target* frontmost) : frontmost_(frontmost) {}
    std::optional<RunningApplication> lastNonSelfApp() const override { return *frontmost_; }

private:
    const KeystrokeTyping::Target* frontmost_;
};

inline RunningApplication application(qint64 pid, const QString& bundle) {
    // The window id follows from the pid, so different applications get different windows: 777
    // gives 12432, 4242 gives 67872.
    return {.pid = pid, .window = quint32(pid * 16), .bundleIdentifier = bundle, .name = bundle};
}

} // namespace dictation::testing
