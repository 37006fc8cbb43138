#pragma once

#include "PelicarteCore/model/SystemClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// Keeps the last few distinct versions of one store file as "<base>-<timestamp>.json" copies in a
// "backups" folder beside it. Which copy is newest is decided by sequence numbers kept in a
// hidden order file, never by clocks or file dates. Every call is one transaction under the
// instance lock and an advisory lock, so instances and processes never interleave.
class RollingJSONBackup {
public:
    struct PersistedBackupOrder {
        quint64 nextSequence = 1;
        QMap<QString, quint64> sequenceByFilename;

        bool operator==(const PersistedBackupOrder&) const = default;
        QJsonObject toJson() const;
        static PersistedBackupOrder fromJson(const QJsonObject& object);
    };

    using DataWriter = std::function<void(const QByteArray& bytes, const QString& path)>;
    using Observer = std::function<void()>;

    // Throws FileError when the backup folder cannot be created.
    RollingJSONBackup(const QString& sourceFileURL, int keep,
                      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                      DataWriter writeData = &RollingJSONBackup::standardWrite,
                      Observer instanceContentionObserver = {},
                      Observer processContentionObserver = {});

    // Every copy, newest first.
    QStringList listBackups();
    // Stores the bytes as the newest copy unless the newest copy holds the same bytes, then
    // deletes the copies beyond `keep`.
    void writeBackup(const QByteArray& bytes);

    const QString& directory() const { return m_directory; }
    const QString& baseName() const { return m_baseName; }
    const QString& orderStateURL() const { return m_orderStateURL; }

    // The current UTC time as "yyyyMMdd-HHmmss-SSS".
    static QString timestampOf(const QDateTime& time);

private:
    struct OrderKey {
        bool managed = false;
        QString timestamp;
        qint64 collisionNumber = 0;
        QString fileName;

        bool operator<(const OrderKey& other) const;
    };

    static void standardWrite(const QByteArray& bytes, const QString& path);

    template <typename Work> auto transaction(Work&& work);
    OrderKey orderKey(const QString& fileName) const;
    QStringList backupFilesInsideTransaction() const;
    PersistedBackupOrder loadPersistedOrderInsideTransaction(const QStringList& existing) const;
    QStringList sortBackups(QStringList names, const PersistedBackupOrder& order) const;
    QString uniqueTargetNameInsideTransaction() const;
    void trimInsideTransaction(PersistedBackupOrder order) const;
    void writeOrderQuietly(const PersistedBackupOrder& order) const;
    QString pathOf(const QString& fileName) const;

    QString m_directory;
    QString m_baseName;
    int m_keep;
    QString m_transactionIdentityURL;
    QString m_orderStateURL;
    std::mutex m_instanceLock;
    const std::shared_ptr<const Clock> m_clock;
    DataWriter m_writeData;
    Observer m_instanceContentionObserver;
    Observer m_processContentionObserver;
};

} // namespace pelicarte
