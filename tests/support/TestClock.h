#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace pelicarte::testing {

// A fixed instant for time-driven policies, and the moment some seconds after it.
inline const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

inline QDateTime at(double seconds) {
    return t0.addMSecs(qint64(seconds * 1000));
}

} // namespace pelicarte::testing
