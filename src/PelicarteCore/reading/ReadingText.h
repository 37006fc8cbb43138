#pragma once

#include <QStringView>

#include <limits>

// Text measures shared by the reading values and the redactor.
namespace pelicarte::ReadingText {

// The length of the text in UTF-8, counted without converting it; counting stops once it passes
// `stopAfter`.
qsizetype utf8Length(QStringView text, qsizetype stopAfter = std::numeric_limits<qsizetype>::max());

} // namespace pelicarte::ReadingText
