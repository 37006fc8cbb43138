#include "PelicarteCore/policy/PaneWorkingDirs.h"

#include <QSet>

namespace pelicarte::PaneWorkingDirs {

QList<Entry> parse(const QString& output) {
    QList<Entry> entries;
    QSet<QString> seen;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype first = line.indexOf(u'|');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u'|', first + 1);
        if (second < 0)
            continue;
        const QString socket = line.left(first);
        const QString session = line.mid(first + 1, second - first - 1);
        const QString path = line.mid(second + 1).trimmed();
        if (session.isEmpty() || path.isEmpty())
            continue;
        const bool isDefault = socket.isEmpty() || socket == QLatin1String("default");
        const QString key = (isDefault ? QString() : socket) + QChar(0x0001) + session;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        entries.append({isDefault ? std::nullopt : std::optional<QString>(socket), session, path});
    }
    return entries;
}

} // namespace pelicarte::PaneWorkingDirs
