#include "PelicarteCore/services/PerformanceTracker.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelicarte {

PerformanceTracker::PerformanceTracker(QString storagePath)
    : m_storagePath(std::move(storagePath)) {
    populateInitialState(m_storagePath, m_snapshots, m_lastSnapshotTimestamp);
}

void PerformanceTracker::populateInitialState(const QString& path,
                                              QList<PerformanceSnapshot>& snapshots,
                                              std::optional<QDateTime>& lastSnapshotTimestamp) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    file.close();
    try {
        snapshots = json::list<PerformanceSnapshot>(json::array(json::parse(bytes), u"history"),
                                                    &PerformanceSnapshot::fromJson);
    } catch (const json::DecodeError&) {
        const QFileInfo info(path);
        const QString stamp = json::isoDateText(QDateTime::currentDateTimeUtc())
                                  .replace(QLatin1Char(':'), QLatin1Char('-'));
        QFile::rename(path,
                      info.dir().filePath(info.completeBaseName() + QStringLiteral(".corrupt-") +
                                          stamp + QStringLiteral(".json")));
        snapshots.clear();
        return;
    }
    if (!snapshots.isEmpty())
        lastSnapshotTimestamp = snapshots.last().timestamp;
}

} // namespace pelicarte
