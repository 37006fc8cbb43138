#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// How a stored user-default reads as a Boolean or a number, the same for the application's
// defaults store and for the Core pieces that read QSettings directly: a value that does not
// convert reads as false or 0.
namespace pelicarte::DefaultsValue {

bool isText(const QVariant& value);
bool isNumber(const QVariant& value);
// Text as a number: an integer or a decimal, else nothing.
std::optional<double> numberInText(const QString& text);

// Numbers are true when not 0; texts when "true" or "yes" in any case, or a number not 0.
bool boolean(const QVariant& value);
double number(const QVariant& value);

} // namespace pelicarte::DefaultsValue
