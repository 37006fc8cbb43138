/*
 * Recovers the spoken words from a transcript and limits them to a recent stretch. strip judges
 * each line by its shape alone, so it depends on the forms MeetingTranscriptFormatter writes.
 */
#include "DictationKit/meeting/MeetingTranscriptStripper.h"

#include "DictationKit/text/TextTrimming.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace dictation::MeetingTranscriptStripper {
namespace {

bool isSpoken(const QString& line) {
    // Times are written in the system locale, which may use other digits than 0-9; the Unicode
    // option lets \d match those too.
    static const QRegularExpression timeStamp(QStringLiteral(R"(^\[\d{2}:\d{2}:\d{2}\]$)"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    return !line.isEmpty() && !line.startsWith(u'#') && !line.startsWith(u"Started ") &&
           !(line.startsWith(u'_') && line.endsWith(u'_')) && !timeStamp.match(line).hasMatch();
}

} // namespace

QString strip(const QString& transcript) {
    QStringList spoken;
    for (QStringView line : QStringView(transcript).split(u'\n')) {
        QString trimmed = TextTrimming::trimHorizontal(line);
        if (isSpoken(trimmed))
            spoken.append(std::move(trimmed));
    }
    return TextTrimming::trimSpacesAndLineBreaks(spoken.join(u' '));
}

QString capForSummary(const QString& text, qsizetype maxChars) {
    const qsizetype start = pelicarte::GraphemeText::offsetBeforeLast(text, maxChars);
    // Only a text longer than maxChars has its tail start past 0.
    if (start == 0)
        return text;
    const QStringView tail = QStringView(text).sliced(start);
    if (tail.isEmpty())
        return tail.toString();
    // The cut may fall inside a word, so text up to the first space is dropped: the last 8
    // characters of "alpha beta gamma" are "ta gamma", which gives "gamma". A tail without spaces
    // is kept whole.
    const auto boundary = std::find_if(tail.begin(), tail.end(), TextTrimming::isSpaceOrLineBreak);
    if (boundary == tail.end())
        return tail.toString();
    const QString rest =
        TextTrimming::trimSpacesAndLineBreaks(tail.sliced(boundary - tail.begin() + 1));
    return rest.isEmpty() ? tail.toString() : rest;
}

} // namespace dictation::MeetingTranscriptStripper
