/*
 * Keeps a limited number of dated copies of a JSON file in a "backups" folder beside it and lists
 * them newest first. Age is decided by rising sequence numbers in a hidden order file, so a clock
 * set back does not reorder the copies; without a usable order file, the names decide. The public
 * operations run inside transaction(), and the private steps that touch the folder count on it
 * being held. A write compares with the newest copy, records the new name, writes the data, then
 * trims.
 */
#include "PelicarteCore/persistence/RollingJSONBackup.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AdvisoryFileTransactionLock.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <tuple>

namespace pelicarte {

namespace {

// json::integer looks a key up in an object, so the bare value is wrapped in one first. Negative
// numbers are refused before the cast, which would turn -1 into the largest quint64.
quint64 sequenceNumber(const QJsonValue& value, QStringView what) {
    QJsonObject holder;
    holder.insert(what.toString(), value);
    const qint64 number = json::integer(holder, what);
    if (number < 0)
        throw json::DecodeError("negative sequence number");
    return static_cast<quint64>(number);
}

} // namespace

QJsonObject RollingJSONBackup::PersistedBackupOrder::toJson() const {
    QJsonObject sequences;
    // Numbers go out as qint64 because a JSON value in Qt has no unsigned integer form.
    for (auto it = sequenceByFilename.begin(); it != sequenceByFilename.end(); ++it)
        sequences.insert(it.key(), static_cast<qint64>(it.value()));
    return {{QStringLiteral("nextSequence"), static_cast<qint64>(nextSequence)},
            {QStringLiteral("sequenceByFilename"), sequences}};
}

RollingJSONBackup::PersistedBackupOrder
RollingJSONBackup::PersistedBackupOrder::fromJson(const QJsonObject& object) {
    PersistedBackupOrder order;
    order.nextSequence = sequenceNumber(object.value(u"nextSequence"), u"nextSequence");
    const QJsonObject sequences = json::object(object, u"sequenceByFilename");
    for (auto it = sequences.begin(); it != sequences.end(); ++it)
        order.sequenceByFilename.insert(it.key(), sequenceNumber(it.value(), it.key()));
    return order;
}

bool RollingJSONBackup::OrderKey::operator<(const OrderKey& other) const {
    // Compared from left to right. Unmanaged names come first, as the oldest. Timestamps have a
    // fixed width, so text order is time order. Collision numbers compare as numbers, putting 10
    // after 9, and the file name settles the remaining ties.
    return std::tie(managed, timestamp, collisionNumber, fileName) <
           std::tie(other.managed, other.timestamp, other.collisionNumber, other.fileName);
}

// A negative keep counts as 0, and then trimming leaves no copy at all.
RollingJSONBackup::RollingJSONBackup(const QString& sourceFileURL, int keep,
                                     std::shared_ptr<const Clock> clock, DataWriter writeData,
                                     Observer instanceContentionObserver,
                                     Observer processContentionObserver)
    : m_keep(std::max(keep, 0)), m_clock(std::move(clock)), m_writeData(std::move(writeData)),
      m_instanceContentionObserver(std::move(instanceContentionObserver)),
      m_processContentionObserver(std::move(processContentionObserver)) {
    const QString canonical = AdvisoryFileTransactionLock::canonicalFileURL(sourceFileURL);
    const QString name = filesystem::nameOf(canonical);
    // Only the last extension goes: "a.b.json" gives "a.b". A name whose only dot comes first,
    // such as ".servers", stays whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    m_baseName = dot > 0 ? name.left(dot) : name;
    m_directory = filesystem::folderOf(canonical) + QStringLiteral("/backups");
    m_transactionIdentityURL = pathOf(m_baseName + QStringLiteral(".backup-transaction"));
    // The leading dot hides this file from visibleNames, so it is never taken for a copy.
    m_orderStateURL = pathOf(QLatin1Char('.') + m_baseName + QStringLiteral(".backup-order.json"));
    filesystem::createDirectories(m_directory);
}

// UTC and the C locale make names comparable whatever the machine's zone or language. Each part is
// zero-padded: 7:08:09 and 12 ms becomes "070809-012" after the day.
QString RollingJSONBackup::timestampOf(const QDateTime& time) {
    return QLocale::c().toString(time.toTimeZone(QTimeZone::utc()),
                                 QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

void RollingJSONBackup::standardWrite(const QByteArray& bytes, const QString& path) {
    AtomicJSONFile::writeBytes(bytes, path);
}

QString RollingJSONBackup::pathOf(const QString& fileName) const {
    return m_directory + QLatin1Char('/') + fileName;
}

// The return type is deduced, so this definition must stand before the methods that call it.
template <typename Work> auto RollingJSONBackup::transaction(Work&& work) {
    // Tried without waiting first, only so that the observer hears of contention before this
    // thread blocks. The instance lock is then held until the file transaction has ended.
    std::unique_lock guard(m_instanceLock, std::try_to_lock);
    if (!guard.owns_lock()) {
        if (m_instanceContentionObserver)
            m_instanceContentionObserver();
        guard.lock();
    }
    return AtomicJSONFile::transaction(m_transactionIdentityURL,
                                       {m_directory, {m_baseName, QLatin1Char('.') + m_baseName}},
                                       m_processContentionObserver, std::forward<Work>(work));
}

// For base name "servers", "servers-DAY-TIME-MS-2.json" is managed, with timestamp "DAY-TIME-MS"
// and collision number 2. Without the fourth piece, or when it is not a number, the collision
// number is 0.
RollingJSONBackup::OrderKey RollingJSONBackup::orderKey(const QString& fileName) const {
    const QString prefix = m_baseName + QLatin1Char('-');
    const QString suffix = QStringLiteral(".json");
    if (!fileName.startsWith(prefix) || !fileName.endsWith(suffix) ||
        fileName.size() < prefix.size() + suffix.size())
        return {false, QString(), 0, fileName};
    const QString middle =
        fileName.mid(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    const QStringList pieces = middle.split(QLatin1Char('-'));
    // Too few pieces for a timestamp: the name still sorts by its middle part, but as unmanaged.
    if (pieces.size() < 3)
        return {false, middle, 0, fileName};
    qint64 collision = 0;
    if (pieces.size() == 4 && !pieces[3].isEmpty()) {
        bool ok = false;
        collision = pieces[3].toLongLong(&ok, 10);
        if (!ok)
            collision = 0;
    }
    return {true, pieces.mid(0, 3).join(QLatin1Char('-')), collision, fileName};
}

QStringList RollingJSONBackup::backupFilesInsideTransaction() const {
    QStringList copies;
    const QString prefix = m_baseName + QLatin1Char('-');
    for (const QString& name : filesystem::visibleNames(m_directory)) {
        // The prefix alone decides, so a hand-named "servers-old.json" is listed and trimmed with
        // the other copies.
        if (name.startsWith(prefix))
            copies.append(name);
    }
    return copies;
}

RollingJSONBackup::PersistedBackupOrder
RollingJSONBackup::loadPersistedOrderInsideTransaction(const QStringList& existing) const {
    try {
        if (const auto bytes = AtomicJSONFile::readIfPresent(m_orderStateURL)) {
            const PersistedBackupOrder order =
                PersistedBackupOrder::fromJson(json::object(json::parse(*bytes), u"order"));
            const QList<quint64> numbers = order.sequenceByFilename.values();
            // The stored order is used only if its numbers are nonzero, distinct and below
            // nextSequence, and each copy in the folder has one. Entries for files that are gone
            // do no harm and are accepted.
            const bool consistent =
                order.nextSequence != 0 && !numbers.contains(0) &&
                QSet<quint64>(numbers.begin(), numbers.end()).size() == numbers.size() &&
                (numbers.isEmpty() ||
                 *std::max_element(numbers.begin(), numbers.end()) < order.nextSequence) &&
                std::all_of(existing.begin(), existing.end(), [&](const QString& name) {
                    return order.sequenceByFilename.contains(name);
                });
            if (consistent)
                return order;
        }
    } catch (const std::exception&) {
        // An unreadable or damaged order is rebuilt from the names below.
    }
    // Numbers are handed out from oldest to newest, so the newest copy gets the highest.
    QStringList oldestFirst = existing;
    std::sort(oldestFirst.begin(), oldestFirst.end(),
              [this](const QString& a, const QString& b) { return orderKey(a) < orderKey(b); });
    PersistedBackupOrder rebuilt;
    for (const QString& name : oldestFirst)
        rebuilt.sequenceByFilename.insert(name, rebuilt.nextSequence++);
    writeOrderQuietly(rebuilt);
    return rebuilt;
}

QStringList RollingJSONBackup::sortBackups(QStringList names,
                                           const PersistedBackupOrder& order) const {
    const auto& sequences = order.sequenceByFilename;
    // Newest first: a higher sequence number wins, and numbered names come before unnumbered ones.
    // Otherwise the name keys decide, with a and b swapped to get descending order.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const bool hasA = sequences.contains(a);
        const bool hasB = sequences.contains(b);
        if (hasA && hasB && sequences.value(a) != sequences.value(b))
            return sequences.value(a) > sequences.value(b);
        if (hasA != hasB)
            return hasA;
        return orderKey(b) < orderKey(a);
    });
    return names;
}

QStringList RollingJSONBackup::listBackups() {
    return transaction([this] {
        const QStringList copies = backupFilesInsideTransaction();
        QStringList paths;
        for (const QString& name : sortBackups(copies, loadPersistedOrderInsideTransaction(copies)))
            paths.append(pathOf(name));
        return paths;
    });
}

QString RollingJSONBackup::uniqueTargetNameInsideTransaction() const {
    const QString stamp = timestampOf(m_clock->now());
    // Absent means that no copy has this timestamp, which differs from 0, the number of a copy
    // with the plain name.
    std::optional<qint64> highest;
    for (const QString& name : filesystem::visibleNames(m_directory)) {
        const OrderKey key = orderKey(name);
        if (key.managed && key.timestamp == stamp)
            highest = std::max(highest.value_or(0), key.collisionNumber);
    }
    const QString prefix = m_baseName + QLatin1Char('-') + stamp;
    if (!highest)
        return prefix + QStringLiteral(".json");
    // One above the highest, not the first gap: if only the copy numbered 1 is left after
    // trimming, the next is 2 and still sorts after it.
    return prefix + QLatin1Char('-') + QString::number(*highest + 1) + QStringLiteral(".json");
}

void RollingJSONBackup::writeBackup(const QByteArray& bytes) {
    transaction([&] {
        const QStringList copies = backupFilesInsideTransaction();
        PersistedBackupOrder order = loadPersistedOrderInsideTransaction(copies);
        const QStringList newestFirst = sortBackups(copies, order);
        // Only the newest copy is compared, so contents A, B, A give three copies. A match returns
        // without writing or trimming.
        if (!newestFirst.isEmpty()) {
            try {
                if (filesystem::readAll(pathOf(newestFirst.first())) == bytes)
                    return;
            } catch (const std::exception&) {
                // An unreadable newest copy cannot match: write anew.
            }
        }
        const QString target = uniqueTargetNameInsideTransaction();
        quint64 highest = 0;
        for (const quint64 number : order.sequenceByFilename)
            highest = std::max(highest, number);
        // Stays above both the recorded numbers and nextSequence. With 7 as the highest and 10 as
        // nextSequence the copy gets 10, so numbers of trimmed copies are not used again.
        const quint64 sequence = std::max(highest + 1, order.nextSequence);
        order.sequenceByFilename.insert(target, sequence);
        order.nextSequence = sequence + 1;
        // Recorded before the data is written. If that write throws, only an entry without a file
        // remains, which the next load accepts. In the opposite order, an interruption could leave
        // a copy without a number and force a rebuild from names.
        writeOrderQuietly(order);
        m_writeData(bytes, pathOf(target));
        trimInsideTransaction(order);
    });
}

void RollingJSONBackup::trimInsideTransaction(PersistedBackupOrder order) const {
    // The folder is listed again so that the copy just written is counted.
    const QStringList newestFirst = sortBackups(backupFilesInsideTransaction(), order);
    // With five copies and a keep of 3, indexes 3 and 4, the two oldest, are removed.
    for (qsizetype i = m_keep; i < newestFirst.size(); ++i)
        filesystem::removeQuietly(pathOf(newestFirst[i]));
    const QStringList kept = newestFirst.mid(0, m_keep);
    // Drops entries of copies not kept. If a removal failed, that file now has no number, so the
    // next load rebuilds the order from names.
    for (auto it = order.sequenceByFilename.begin(); it != order.sequenceByFilename.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = order.sequenceByFilename.erase(it);
    }
    writeOrderQuietly(order);
}

// Errors are swallowed so that a failed order write does not stop the backup itself.
void RollingJSONBackup::writeOrderQuietly(const PersistedBackupOrder& order) const {
    try {
        AtomicJSONFile::writeBytes(json::compactBytes(order.toJson()), m_orderStateURL);
    } catch (const std::exception&) {
        // The order is rebuilt from the names whenever it is missing or stale.
    }
}

} // namespace pelicarte
