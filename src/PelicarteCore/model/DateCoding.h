#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

namespace pelicarte {

// How the document that holds a value writes its dates: whole-second ISO 8601 texts in UTC
// (store and export files) or seconds since 2001-01-01 UTC (the settings-sync payload).
enum class DateForm { iso8601, referenceSeconds };

QJsonValue dateJson(const QDateTime& date, DateForm form);
QDateTime readDate(const QJsonObject& object, QStringView key, DateForm form); // throws

} // namespace pelicarte
