#pragma once

#include <QString>

#include <functional>

namespace kestrix {

// Error lines for the system log (syslog, ident "pelicarte"). Tests may route them elsewhere.
class SystemLog {
public:
    using Sink = std::function<void(const QString&)>;

    static void error(const QString& message);
    // Replaces the destination; an empty sink restores syslog.
    static void setSink(Sink sink);
};

} // namespace kestrix
