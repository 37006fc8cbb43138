/*
 * Reduces a model's free-form answer to a short topic by joining lines, removing labels and
 * quotes, and cutting the length. The steps build on each other: a label can stand before the
 * quotes, as in Topic: "Budget", so labels go first.
 */
#include "DictationKit/meeting/MeetingTopicFormatter.h"

#include "DictationKit/text/TextTrimming.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <array>

namespace dictation::MeetingTopicFormatter {
namespace {

using TextTrimming::trimHorizontal;
using TextTrimming::trimSpacesAndLineBreaks;

constexpr std::array<QStringView, 4> labels{u"Topic:", u"Title:", u"Meeting:", u"Subject:"};
constexpr std::array<std::pair<char16_t, char16_t>, 4> quotePairs{{
    {u'"', u'"'},
    {u'\'', u'\''},
    {u'\u201C', u'\u201D'},
    {u'\u2018', u'\u2019'},
}};

} // namespace

QString stripSurroundingQuotes(const QString& text) {
    using pelicarte::GraphemeText::count;
    // A lone quote mark would match as both opening and closing, leaving a negative length to
    // slice.
    if (count(text) < 2)
        return text;
    const QStringList characters = pelicarte::GraphemeText::characters(text);
    for (const auto& [opening, closing] : quotePairs)
        if (characters.first() == QChar(opening) && characters.last() == QChar(closing))
            return text.sliced(1, text.size() - 2);
    return text;
}

std::optional<QString> clean(const QString& answer) {
    QString s = trimSpacesAndLineBreaks(answer);
    if (s.isEmpty())
        return std::nullopt;
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    while (s.contains(QStringLiteral("  ")))
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Each label is tried once, in list order, so "Topic: Meeting: Budget" becomes "Budget".
    for (QStringView label : labels)
        if (s.startsWith(label, Qt::CaseInsensitive))
            s = trimHorizontal(QStringView(s).sliced(label.size()));
    s = trimSpacesAndLineBreaks(stripSurroundingQuotes(s));
    if (s.isEmpty())
        return std::nullopt;
    const qsizetype cut = pelicarte::GraphemeText::offsetAfter(s, maxLength);
    if (cut == s.size())
        return s;
    // The cut counts user-visible characters, not UTF-16 units, so it does not split an emoji; the
    // ellipsis comes on top of the 80.
    return trimHorizontal(QStringView(s).first(cut)) + QChar(u'\u2026');
}

} // namespace dictation::MeetingTopicFormatter
