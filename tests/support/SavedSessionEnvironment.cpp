/*
 * Takes a snapshot of the session's environment variables when constructed and writes it back when
 * destroyed.
 */
#include "support/SavedSessionEnvironment.h"

#include <QtGlobal>

namespace pelicarte::testing {

SavedSessionEnvironment::SavedSessionEnvironment() {
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
          "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        m_values.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
}

SavedSessionEnvironment::~SavedSessionEnvironment() {
    for (const auto& [name, value] : m_values) {
        // A variable that was set but empty comes back empty; one that was unset is removed again.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

} // namespace pelicarte::testing
