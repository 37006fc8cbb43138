#pragma once

#include <QString>

namespace dictation {

// Corrects what speech recognition makes of dictated text before it is typed. Positions are
// UTF-16 code units, as the regular expressions report them.
namespace TranscriptCleanup {

// The five steps below, in this order.
QString clean(const QString& text);

// ". Period" and ", Comma" after their own mark become the mark alone.
QString stripStraySpokenPunctuationWords(const QString& text);
// A common capitalised word right after a comma is lower-cased.
QString lowercaseCommonWordAfterComma(const QString& text);
// A lone digit one becomes "one", or "One" at a sentence start.
QString spellOutBareOneAsWord(const QString& text);
// A full stop that begins a line is dropped.
QString stripPeriodAfterNewline(const QString& text);
// The spoken word "slash" at the start of the text or of a line becomes "/".
QString slashAtStartBecomesCharacter(const QString& text);

} // namespace TranscriptCleanup
} // namespace dictation
