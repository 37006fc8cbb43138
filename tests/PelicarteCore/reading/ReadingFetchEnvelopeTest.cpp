/*
 * Feeds fetched output to a parser that lifts marker lines out of the text and leaves the rest as
 * transcript, then checks how the lifted values lead to a mismatch warning. Markers may repeat,
 * and each kind has its own rule for a later or malformed one.
 */
#include "PelicarteCore/reading/ReadingFetchEnvelope.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

using Resolution = ReadingFetchEnvelope::Resolution;

TEST(ReadingFetchEnvelope, SplitsMarkersFromTheTranscript) {
    EXPECT_EQ(ReadingFetchEnvelope::parse(u""), ReadingFetchEnvelope());
    EXPECT_EQ(
        ReadingFetchEnvelope::parse(
            u"@@PELICARTE-READING-STAT:1800000100:512@@\n@@PELICARTE-READING-UNCHANGED@@\n"),
        (ReadingFetchEnvelope{QString(), u"1800000100:512"_qs, std::nullopt, std::nullopt, true}));
    // A marker may have white space around it but nothing else on its line, so the one after "x "
    // stays text and does not set the flag. Lines starting with the upper-case prefix are removed
    // even when empty, unclosed or unknown; the lower-case one is kept. Blank lines go at both
    // ends only, and the empty stat does not erase 4096.
    const QString output = u"@@PELICARTE-READING-RESOLVE:cwd@@\n"
                           u"@@PELICARTE-READING-CANDIDATES:2@@\n"
                           u"\t @@PELICARTE-READING-STAT:1800000100:4096@@  \n"
                           u"\n\n{\"a\":1}\n\n  {\"b\":2}  \n"
                           u"x @@PELICARTE-READING-UNCHANGED@@\n"
                           u"@@PELICARTE-READING-STAT:@@\n"
                           u"@@PELICARTE-READING-STAT:1\n"
                           u"@@PELICARTE-SOMETHING@@\n"
                           u"@@pelicarte-reading-unchanged@@\n\n"_qs;
    EXPECT_EQ(ReadingFetchEnvelope::parse(output),
              (ReadingFetchEnvelope{u"{\"a\":1}\n\n  {\"b\":2}  \n"
                                    u"x @@PELICARTE-READING-UNCHANGED@@\n"
                                    u"@@pelicarte-reading-unchanged@@"_qs,
                                    u"1800000100:4096"_qs, Resolution::cwd, 2, false}));
}

TEST(ReadingFetchEnvelope, LaterMarkersAndBadValues) {
    const auto parse = [](const QString& lines) { return ReadingFetchEnvelope::parse(lines); };
    // An unknown resolution clears the earlier one, whereas a bad count or an empty stat leaves
    // the earlier value in place.
    EXPECT_EQ(
        parse(u"@@PELICARTE-READING-RESOLVE:exact@@\n@@PELICARTE-READING-RESOLVE:closest@@"_qs)
            .resolution,
        std::nullopt);
    EXPECT_EQ(parse(u"@@PELICARTE-READING-RESOLVE:workspace@@"_qs).resolution,
              Resolution::workspace);
    for (const QString& bad :
         {u"-1"_qs, u"two"_qs, u" 3"_qs, u""_qs, u"+"_qs, u"99999999999999999999"_qs}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(parse(u"@@PELICARTE-READING-CANDIDATES:2@@\n@@PELICARTE-READING-CANDIDATES:"_qs +
                        bad + u"@@"_qs)
                      .cwdCandidateCount,
                  2);
    }
    // A leading plus is accepted when digits follow, and zero is a real count, distinct from none
    // given.
    EXPECT_EQ(parse(u"@@PELICARTE-READING-CANDIDATES:+0@@"_qs).cwdCandidateCount, 0);
    EXPECT_EQ(parse(u"@@PELICARTE-READING-STAT:@@"_qs).stat, std::nullopt);
    EXPECT_EQ(parse(u"@@PELICARTE-READING-STAT:1:2@@\n@@PELICARTE-READING-STAT:@@"_qs).stat,
              u"1:2"_qs);
    EXPECT_EQ(parse(u"@@PELICARTE-READING-STAT:1:2@@\n@@PELICARTE-READING-STAT:3:4@@"_qs).stat,
              u"3:4"_qs);
}

TEST(ReadingFetchEnvelope, MismatchWarnings) {
    struct Case {
        std::optional<Resolution> resolution;
        std::optional<qint64> count;
        bool ambiguous;
        bool warning;
    };
    // A cwd match is ambiguous only with a known count above one. The warning covers that case and
    // also newest, whatever the count.
    const QList<Case> cases = {
        {Resolution::cwd, 2, true, true},
        {Resolution::cwd, 1, false, false},
        {Resolution::cwd, std::nullopt, false, false},
        {Resolution::newest, std::nullopt, false, true},
        {Resolution::exact, 2, false, false},
        {Resolution::workspace, 2, false, false},
        {std::nullopt, 2, false, false},
    };
    for (const Case& c : cases) {
        const ReadingFetchEnvelope envelope{QString(), std::nullopt, c.resolution, c.count, false};
        EXPECT_EQ(envelope.resolvedByAmbiguousCwd(), c.ambiguous);
        EXPECT_EQ(ReadingFetchEnvelope::showsPossibleMismatchWarning(c.resolution, c.count),
                  c.warning);
    }
    EXPECT_EQ(ReadingFetchEnvelope::resolutionFromRawValue(u"newest"), Resolution::newest);
    // Raw values are matched with their case.
    EXPECT_EQ(ReadingFetchEnvelope::resolutionFromRawValue(u"Newest"), std::nullopt);
}

} // namespace
