#include "PelicarteCore/model/DateCoding.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QJsonValue dateJson(const QDateTime& date, DateForm form) {
    if (form == DateForm::referenceSeconds)
        return json::referenceSeconds(date);
    return json::isoDateText(date);
}

QDateTime readDate(const QJsonObject& object, QStringView key, DateForm form) {
    if (form == DateForm::referenceSeconds)
        return json::referenceDate(object, key);
    return json::isoDate(object, key);
}

} // namespace pelicarte
