/*
 * Passes an error message to the installed sink, or to syslog while none is set.
 */
#include "Kestrix/view/SystemLog.h"

#include <syslog.h>

namespace kestrix {

namespace {

SystemLog::Sink& currentSink() {
    // Being local, the sink is built on first use, whatever the order of static initialization.
    static SystemLog::Sink sink;
    return sink;
}

} // namespace

void SystemLog::error(const QString& message) {
    if (currentSink()) {
        currentSink()(message);
        return;
    }
    openlog("pelicarte", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", message.toUtf8().constData());
}

void SystemLog::setSink(Sink sink) { currentSink() = std::move(sink); }

} // namespace kestrix
