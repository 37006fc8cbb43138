#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte::PaneWorkingDirs {

struct Entry {
    std::optional<QString> socketName; // absent for the default socket
    QString sessionName;
    QString workingDirectory;
    bool operator==(const Entry&) const = default;
};

// Lines of "socket|session|path", one per pane; the first pane of each session wins.
QList<Entry> parse(const QString& output);

} // namespace pelicarte::PaneWorkingDirs
