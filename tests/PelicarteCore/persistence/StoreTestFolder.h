/*
 * Gives store tests a temporary folder that is deleted with its object, fixed dates and
 * identifiers, and a guard for environment variables. File contents are planted with plain Qt
 * calls, past the stores under test.
 */
#pragma once

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pelicarte::testing {

// A private folder for one test, with small helpers to plant and inspect files.
class StoreTestFolder {
public:
    QString path(const QString& name = {}) const {
        return name.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + name;
    }

    // Creates no folders, so a name such as "backups/x" needs that folder to exist. A failed open
    // is recorded as a fatal failure but only leaves this function; the calling test runs on.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray read(const QString& name) const { return filesystem::readAll(path(name)); }

    bool has(const QString& name) const { return filesystem::exists(path(name)); }

    // Every entry, hidden ones included, sorted.
    QStringList names(const QString& folder = {}) const {
        // QDir::System is needed on Unix to list FIFOs and broken links as well.
        QStringList entries =
            QDir(path(folder))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
        return entries;
    }

    QStringList namesContaining(const QString& part, const QString& folder = {}) const {
        return names(folder).filter(part);
    }

private:
    QTemporaryDir m_dir;
};

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// The number is padded to twelve decimal digits, so uuid(101) ends in 000000000101.
inline QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    // Tells an unset variable from an empty one, as qgetenv returns an empty array for both.
    bool m_had;
    QByteArray m_old;
};

} // namespace pelicarte::testing
