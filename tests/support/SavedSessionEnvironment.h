#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace pelicarte::testing {

// The variables that name the session (HOME, the XDG folders, the session bus and the display),
// put back as they were when it ends, so a fixture that moves them leaves no trace in later tests.
class SavedSessionEnvironment {
public:
    SavedSessionEnvironment();
    ~SavedSessionEnvironment();
    SavedSessionEnvironment(const SavedSessionEnvironment&) = delete;
    SavedSessionEnvironment& operator=(const SavedSessionEnvironment&) = delete;

private:
    // Each name with its value; an unset variable has none.
    QList<QPair<const char*, std::optional<QByteArray>>> m_values;
};

} // namespace pelicarte::testing
