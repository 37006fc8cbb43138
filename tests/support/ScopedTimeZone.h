#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>
#include <optional>

namespace pelicarte::testing {

// Sets the process's local time zone (TZ) for its own life and puts back what was there, unset
// included: a zone left behind moves every later test's local times.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : m_previous(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ"))
                                                     : std::nullopt) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_previous)
            qputenv("TZ", *m_previous);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> m_previous;
};

} // namespace pelicarte::testing
