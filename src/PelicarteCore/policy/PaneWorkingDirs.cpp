#include "PelicarteCore/policy/PaneWorkingDirs.h"

#include "PelicarteCore/model/Workspace.h"

#include <QSet>

namespace pelicarte::PaneWorkingDirs {

namespace {

// The unit separator: tmux prints it escaped in a session name, and no folder name holds it
// in practice; "|" is common in both.
constexpr QChar separator = QChar(0x1f);

} // namespace

QList<Entry> parse(const QString& output) {
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype first = line.indexOf(separator);
        const qsizetype second = first < 0 ? -1 : line.indexOf(separator, first + 1);
        if (second < 0)
            continue;
        const QString socket = line.left(first);
        const QString session = line.mid(first + 1, second - first - 1);
        const QString path = line.mid(second + 1);
        if (session.isEmpty() || path.isEmpty())
            continue;
        const std::optional<QString> canonical = Workspace::canonicalSocket(socket);
        const QString key = canonical.value_or(QString()) + QChar(0x0001) + session;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        entries.append({canonical, session, path});
    }
    return entries;
}

} // namespace pelicarte::PaneWorkingDirs
