/*
 * Reads loosely typed stored values as Booleans or numbers, trying the numeric types first and
 * then the text.
 */
#include "PelicarteCore/persistence/DefaultsValue.h"

namespace pelicarte::DefaultsValue {

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // A Bool counts as a number, with true reading as 1 and false as 0.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

std::optional<double> numberInText(const QString& text) {
    bool ok = false;
    // The whole text must convert: " 12 " gives 12, "12px" gives nothing.
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

bool boolean(const QVariant& value) {
    if (isNumber(value))
        return value.toDouble() != 0;
    if (!isText(value))
        return false;
    const QString text = value.toString().trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0 ||
        text.compare(u"yes", Qt::CaseInsensitive) == 0)
        return true;
    // "0.0" and "on" are both false, the first as zero, the second because it is no number.
    return numberInText(text).value_or(0) != 0;
}

double number(const QVariant& value) {
    if (isNumber(value))
        return value.toDouble();
    // The words that boolean accepts are not numbers, so "yes" reads as 0 here.
    if (isText(value))
        return numberInText(value.toString()).value_or(0);
    return 0;
}

} // namespace pelicarte::DefaultsValue
