#include "PelicarteCore/json/JsonCoding.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pelicarte::json {

namespace {

[[noreturn]] void fail(QStringView key, const char* problem) {
    throw DecodeError(QStringLiteral("\"%1\": %2").arg(key, QLatin1String(problem)).toStdString());
}

QJsonValue required(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        fail(key, "missing");
    return value;
}

// The value, refused as `problem` unless it is of the type `is` tests.
QJsonValue ofType(const QJsonValue& value, QStringView key, bool (QJsonValue::*is)() const,
                  const char* problem) {
    if (!(value.*is)())
        fail(key, problem);
    return value;
}

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::uint8_t hexValue(char16_t c) {
    if (c <= u'9')
        return static_cast<std::uint8_t>(c - u'0');
    return static_cast<std::uint8_t>((c | 0x20) - u'a' + 10);
}

bool isAbsent(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

template <typename T, typename Read>
std::optional<T> optionalOf(const QJsonObject& object, QStringView key, Read read) {
    if (isAbsent(object, key))
        return std::nullopt;
    return read(object, key);
}

qint64 integerValue(const QJsonValue& value, QStringView key) {
    const double number = ofType(value, key, &QJsonValue::isDouble, "not an integer").toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        fail(key, "not an integer");
    // Qt keeps integers beyond 2^53 exactly; toInteger reads them back without rounding.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(sentinel);
    if (integer == sentinel && number != static_cast<double>(sentinel))
        fail(key, "integer out of range");
    return integer;
}

const QDateTime& referenceEpoch() {
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch;
}

} // namespace

QJsonObject object(const QJsonValue& value, QStringView what) {
    return ofType(value, what, &QJsonValue::isObject, "not an object").toObject();
}

QJsonArray array(const QJsonValue& value, QStringView what) {
    return ofType(value, what, &QJsonValue::isArray, "not an array").toArray();
}

QJsonObject object(const QJsonObject& parent, QStringView key) {
    return object(required(parent, key), key);
}

QJsonArray array(const QJsonObject& parent, QStringView key) {
    return array(required(parent, key), key);
}

std::optional<QJsonObject> optionalObject(const QJsonObject& parent, QStringView key) {
    return optionalOf<QJsonObject>(
        parent, key, [](const QJsonObject& o, QStringView k) { return object(o, k); });
}

QString string(const QJsonObject& object, QStringView key) {
    return ofType(required(object, key), key, &QJsonValue::isString, "not a text").toString();
}

std::optional<QString> optionalString(const QJsonObject& object, QStringView key) {
    return optionalOf<QString>(object, key, string);
}

bool boolean(const QJsonObject& object, QStringView key) {
    return ofType(required(object, key), key, &QJsonValue::isBool, "not a Boolean").toBool();
}

std::optional<bool> optionalBoolean(const QJsonObject& object, QStringView key) {
    return optionalOf<bool>(object, key, boolean);
}

qint64 integer(const QJsonObject& object, QStringView key) {
    return integerValue(required(object, key), key);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, QStringView key) {
    return optionalOf<qint64>(object, key, integer);
}

double number(const QJsonObject& object, QStringView key) {
    return ofType(required(object, key), key, &QJsonValue::isDouble, "not a number").toDouble();
}

std::optional<double> optionalNumber(const QJsonObject& object, QStringView key) {
    return optionalOf<double>(object, key, number);
}

QUuid uuid(const QJsonObject& object, QStringView key) {
    const auto parsed = uuidFromText(string(object, key));
    if (!parsed)
        fail(key, "not a UUID");
    return *parsed;
}

std::optional<QUuid> optionalUuid(const QJsonObject& object, QStringView key) {
    return optionalOf<QUuid>(object, key,
                             [](const QJsonObject& o, QStringView k) { return uuid(o, k); });
}

QDateTime isoDate(const QJsonObject& object, QStringView key, IsoDateForm form) {
    const auto parsed = isoDateFromText(string(object, key), form);
    if (!parsed)
        fail(key, "not an ISO 8601 date");
    return *parsed;
}

std::optional<QDateTime> optionalIsoDate(const QJsonObject& object, QStringView key,
                                         IsoDateForm form) {
    return optionalOf<QDateTime>(
        object, key, [form](const QJsonObject& o, QStringView k) { return isoDate(o, k, form); });
}

QDateTime referenceDate(const QJsonObject& object, QStringView key) {
    const double seconds = number(object, key);
    if (!std::isfinite(seconds))
        fail(key, "not a date");
    return dateFromReferenceSeconds(seconds);
}

std::optional<QDateTime> optionalReferenceDate(const QJsonObject& object, QStringView key) {
    return optionalOf<QDateTime>(object, key, referenceDate);
}

std::optional<QUuid> uuidFromText(const QString& text) {
    // Read by hand, digit by digit: a pattern match per id was most of an import's decoding.
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        if (!isHexDigit(c))
            return std::nullopt;
        bytes[digits / 2] = static_cast<std::uint8_t>(bytes[digits / 2] << 4 | hexValue(c));
        ++digits;
    }
    const auto word = [&bytes](std::size_t at, std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = at; i < at + count; ++i)
            value = value << 8 | bytes[i];
        return value;
    };
    return QUuid(word(0, 4), static_cast<ushort>(word(4, 2)), static_cast<ushort>(word(6, 2)),
                 bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                 bytes[15]);
}

QString uuidText(const QUuid& uuid) {
    // Written digit by digit in capitals: ids are keyed by this text, so it is made often.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&out](std::uint64_t value, int count) {
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
            *out++ = digits[(value >> shift) & 0xF];
    };
    std::uint64_t node = 0;
    for (int i = 2; i < 8; ++i)
        node = node << 8 | uuid.data4[i];
    put(uuid.data1, 8);
    *out++ = u'-';
    put(uuid.data2, 4);
    *out++ = u'-';
    put(uuid.data3, 4);
    *out++ = u'-';
    put(std::uint64_t(uuid.data4[0]) << 8 | uuid.data4[1], 4);
    *out++ = u'-';
    put(node, 12);
    return text;
}

std::optional<QDateTime> isoDateFromText(const QString& text, IsoDateForm form) {
    static const QRegularExpression utc(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)Z$)"));
    static const QRegularExpression withOffset(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|([+-])(\d\d):(\d\d))$)"));
    const auto match = (form == IsoDateForm::wholeSecondsUtc ? utc : withOffset).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto field = [&](int i) { return match.captured(i).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (form == IsoDateForm::internetDateTime && match.captured(7) != QLatin1String("Z")) {
        if (field(9) > 23 || field(10) > 59)
            return std::nullopt;
        offsetSeconds =
            (field(9) * 3600 + field(10) * 60) * (match.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

QString isoDateText(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QDateTime dateFromReferenceSeconds(double seconds) {
    return referenceEpoch().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

double referenceSeconds(const QDateTime& date) {
    return static_cast<double>(referenceEpoch().msecsTo(date)) / 1000.0;
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<bool>& value) {
    if (value)
        object.insert(key, *value);
}

QJsonValue parse(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError("malformed JSON: " + error.errorString().toStdString());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QByteArray prettyBytes(const QJsonValue& value) {
    // QJsonObject keeps its keys sorted, so every object is written with sorted keys.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

QByteArray compactBytes(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace pelicarte::json
