#pragma once

#include <QString>
#include <QStringView>

namespace dictation {

// The trims the dictation library's text rules share.
namespace TextTrimming {

// Tab and the space separators (category Zs); no line break.
bool isHorizontalSpace(QChar c);
// Horizontal spaces and line breaks.
bool isSpaceOrLineBreak(QChar c);

QString trimHorizontal(QStringView text);
QString trimSpacesAndLineBreaks(QStringView text);
// The text without its last character when that character is one of the marks.
QString droppingFinalMark(const QString& text, QStringView marks);

} // namespace TextTrimming
} // namespace dictation
