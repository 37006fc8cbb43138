#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pelicarte::json {

// A value that does not decode: a missing or mistyped required key, or a malformed text.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Store, spool and export files write whole seconds in UTC ("2025-03-04T05:06:07Z"). Some readers
// must also take a numeric offset ("2025-03-04T05:06:07+02:00"); a fraction is refused by both.
enum class IsoDateForm { wholeSecondsUtc, internetDateTime };

// Reading. Required readers throw DecodeError; optional readers treat a missing key or null as
// absent and still throw for a value of the wrong type.
QJsonObject object(const QJsonValue& value, QStringView what);
QJsonArray array(const QJsonValue& value, QStringView what);
QJsonObject object(const QJsonObject& parent, QStringView key);
QJsonArray array(const QJsonObject& parent, QStringView key);
std::optional<QJsonObject> optionalObject(const QJsonObject& parent, QStringView key);

QString string(const QJsonObject& object, QStringView key);
std::optional<QString> optionalString(const QJsonObject& object, QStringView key);
bool boolean(const QJsonObject& object, QStringView key);
std::optional<bool> optionalBoolean(const QJsonObject& object, QStringView key);
// Integers refuse fractions (1.5) and texts ("1").
qint64 integer(const QJsonObject& object, QStringView key);
std::optional<qint64> optionalInteger(const QJsonObject& object, QStringView key);
double number(const QJsonObject& object, QStringView key);
std::optional<double> optionalNumber(const QJsonObject& object, QStringView key);
QUuid uuid(const QJsonObject& object, QStringView key);
std::optional<QUuid> optionalUuid(const QJsonObject& object, QStringView key);
QDateTime isoDate(const QJsonObject& object, QStringView key,
                  IsoDateForm form = IsoDateForm::wholeSecondsUtc);
std::optional<QDateTime> optionalIsoDate(const QJsonObject& object, QStringView key,
                                         IsoDateForm form = IsoDateForm::wholeSecondsUtc);
// Dates as seconds since 2001-01-01T00:00:00Z (JSON numbers).
QDateTime referenceDate(const QJsonObject& object, QStringView key);
std::optional<QDateTime> optionalReferenceDate(const QJsonObject& object, QStringView key);

// Text forms, usable outside objects too. The parsers return nothing for a malformed text.
std::optional<QUuid> uuidFromText(const QString& text);
QString uuidText(const QUuid& uuid);
std::optional<QDateTime> isoDateFromText(const QString& text,
                                         IsoDateForm form = IsoDateForm::wholeSecondsUtc);
QString isoDateText(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);
double referenceSeconds(const QDateTime& date);

// Decodes every element; one undecodable element fails the whole list.
template <typename T, typename Decode> QList<T> list(const QJsonArray& elements, Decode decode) {
    QList<T> result;
    result.reserve(elements.size());
    for (const QJsonValue& element : elements)
        result.append(std::invoke(decode, object(element, u"list element")));
    return result;
}

template <typename T, typename Encode> QJsonArray arrayOf(const QList<T>& values, Encode encode) {
    QJsonArray result;
    for (const T& value : values)
        result.append(std::invoke(encode, value));
    return result;
}

// Writes an optional only when present: absent values are left out, never written as null.
template <typename T, typename Encode>
void insertOptional(QJsonObject& object, const QString& key, const std::optional<T>& value,
                    Encode encode) {
    if (value)
        object.insert(key, encode(*value));
}
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<bool>& value);

// Whole documents: parse refuses malformed JSON; pretty writing sorts keys.
QJsonValue parse(const QByteArray& bytes);
QByteArray prettyBytes(const QJsonValue& value);
QByteArray compactBytes(const QJsonValue& value);

} // namespace pelicarte::json
