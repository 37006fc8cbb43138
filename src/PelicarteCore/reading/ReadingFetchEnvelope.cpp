/*
 * Separates a read script's output into transcript text and facts about the read. parse goes
 * through the output once, line by line: lines that begin with the family prefix go to readMarker,
 * which fills the envelope's fields, and the others are joined again as the payload. The warning
 * checks then work on those fields, where an absent value means that no usable marker supplied it.
 */
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"

#include "PelicarteCore/status/ScreenText.h"

#include <QStringList>

#include <array>

namespace pelicarte {

namespace fetchEnvelope {

const QString familyPrefix = QStringLiteral("@@PELICARTE-");

// Indexed by the enum's numeric value in both directions, so the order must match Resolution: cwd
// is 1 in both.
const std::array<QStringView, 4> resolutionNames = {u"exact", u"cwd", u"newest", u"workspace"};

// The value between a known prefix and the closing "@@", or nothing when the line is not that
// marker.
std::optional<QStringView> markerValue(QStringView line, const QString& prefix) {
    // The length check keeps prefix and suffix from sharing characters, which would give sliced a
    // negative length. A marker with nothing between them yields an empty value, not nullopt.
    if (!line.startsWith(prefix) || !line.endsWith(ReadingFetchEnvelope::markerSuffix) ||
        line.size() < prefix.size() + ReadingFetchEnvelope::markerSuffix.size())
        return std::nullopt;
    return line.sliced(prefix.size(),
                       line.size() - prefix.size() - ReadingFetchEnvelope::markerSuffix.size());
}

// An optional sign and digits only, within range and not negative.
std::optional<qint64> candidateCount(QStringView value) {
    const QStringView digits =
        value.startsWith(u'+') || value.startsWith(u'-') ? value.sliced(1) : value;
    // Checked by hand because toLongLong also accepts surrounding white space. "+3" gives 3, while
    // "-3" passes here and is refused below, as is a number too large for qint64.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 count = value.toLongLong(&ok);
    if (!ok || count < 0)
        return std::nullopt;
    return count;
}

// Reads one marker line into the envelope.
void readMarker(QStringView marker, ReadingFetchEnvelope& envelope) {
    if (marker == ReadingFetchEnvelope::unchangedMarker) {
        envelope.unchanged = true;
    } else if (auto stat = markerValue(marker, ReadingFetchEnvelope::statMarkerPrefix)) {
        if (!stat->isEmpty())
            envelope.stat = stat->toString();
    } else if (auto how = markerValue(marker, ReadingFetchEnvelope::resolveMarkerPrefix)) {
        // An unknown name clears a resolution set by an earlier marker, whereas an empty stat or
        // an unreadable count leaves the earlier value.
        envelope.resolution = ReadingFetchEnvelope::resolutionFromRawValue(*how);
    } else if (auto count = markerValue(marker, ReadingFetchEnvelope::candidatesMarkerPrefix)) {
        if (auto value = candidateCount(*count))
            envelope.cwdCandidateCount = value;
    }
}

// Spaces and tabs only, not line breaks.
QStringView withoutBlanks(QStringView line) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!line.isEmpty() && blank(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && blank(line.back()))
        line.chop(1);
    return line;
}

} // namespace fetchEnvelope

ReadingFetchEnvelope ReadingFetchEnvelope::parse(QStringView output) {
    using namespace fetchEnvelope;
    ReadingFetchEnvelope envelope;
    QString payload;
    payload.reserve(output.size());
    bool firstPayloadLine = true;
    for (const QStringView line : output.tokenize(u'\n')) {
        // Blanks are ignored only for spotting a marker; the payload gets the line with its
        // indentation.
        const QStringView test = withoutBlanks(line);
        if (test.startsWith(familyPrefix)) {
            readMarker(test, envelope);
            continue;
        }
        // The break goes before a line, so a dropped marker leaves no gap: "a", a marker and "b"
        // become "a\nb".
        if (!firstPayloadLine)
            payload += u'\n';
        payload += line;
        firstPayloadLine = false;
    }
    const QStringView trimmed = ScreenText::fullyTrimmed(payload);
    // Equal sizes mean nothing was trimmed, so the string is used as it is; otherwise the view is
    // copied out of the local payload.
    envelope.payload = trimmed.size() == payload.size() ? payload : trimmed.toString();
    return envelope;
}

bool ReadingFetchEnvelope::resolvedByAmbiguousCwd() const {
    return resolution == Resolution::cwd && cwdCandidateCount && *cwdCandidateCount > 1;
}

bool ReadingFetchEnvelope::showsPossibleMismatchWarning(std::optional<Resolution> resolution,
                                                        std::optional<qint64> cwdCandidateCount) {
    // The newest file is a guess whatever the count; a cwd match without a count raises no
    // warning.
    if (resolution == Resolution::newest)
        return true;
    return resolution == Resolution::cwd && cwdCandidateCount && *cwdCandidateCount > 1;
}

QString ReadingFetchEnvelope::rawValue(Resolution resolution) {
    return fetchEnvelope::resolutionNames.at(static_cast<std::size_t>(resolution)).toString();
}

std::optional<ReadingFetchEnvelope::Resolution>
ReadingFetchEnvelope::resolutionFromRawValue(QStringView raw) {
    for (std::size_t i = 0; i < fetchEnvelope::resolutionNames.size(); ++i) {
        if (fetchEnvelope::resolutionNames[i] == raw)
            return static_cast<Resolution>(i);
    }
    return std::nullopt;
}

} // namespace pelicarte
