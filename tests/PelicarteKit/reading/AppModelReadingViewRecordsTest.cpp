/*
 * Checks the per-view records that the reading service keeps under a key of server, session and
 * optional socket. The tests drive open, refresh and timed-out-tick calls through the model, then
 * read the summary or opened date back through the same service. Time comes from the fixture's
 * clock, which a test moves by hand, so expected tick dates are exact.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_reading_view_records_test {

class AppModelReadingViewRecords : public ::testing::Test {
protected:
    void SetUp() override { model = &fixture.make(); }

    // Looks up a summary under the test's fixed server and session, so only the socket part of the
    // key varies.
    std::optional<ReadingRemoteSummary> summaryOf(const std::optional<QString>& socket) const {
        return model->readingViewRecordsService().readingSummary({server, session, socket});
    }
    // Sets the clock relative to the start, not to its last value: at(1) followed by at(2) leaves
    // it two seconds after the start.
    void at(int seconds) { fixture.now = start.addSecs(seconds); }

    AppModelFixture fixture;
    AppModel* model = nullptr;
    const QUuid server = QUuid::createUuid();
    const QString session = QStringLiteral("work-1");
    // Copied from the fixture's clock before any test moves it. Members initialise in declaration
    // order, so this must stay below the fixture.
    const QDateTime start = fixture.now;
};

// No open call comes first, so the tick itself has to create the record, and it counts as tick 1
// without marking anything as rendered.
TEST_F(AppModelReadingViewRecords, ATimedOutTickWithoutSummaryStartsLoadingAtTickOne) {
    model->readingViewRecordsService().recordReadingOverlayTimedOutTick(server, session,
                                                                        std::nullopt);
    EXPECT_EQ(summaryOf(std::nullopt),
              (ReadingRemoteSummary{
                  .contentKind = QStringLiteral("loading"), .renderTick = 1, .lastTickAt = start}));
    EXPECT_FALSE(summaryOf(QStringLiteral("kc")).has_value());
}

// Opened, refreshed, timed out twice, reopened, refreshed: ticks run on across reopening.
TEST_F(AppModelReadingViewRecords, TicksRunOnAcrossReopeningWhileKindAndCountsFollowRefreshes) {
    model->readingViewRecordsService().recordReadingOverlayOpened(server, session, std::nullopt);
    at(1);
    model->readingViewRecordsService().recordReadingOverlayRefresh(
        server, session, std::nullopt,
        {.contentKind = QStringLiteral("messages"), .messageCount = 12, .transcriptRecords = 40});
    at(2);
    model->readingViewRecordsService().recordReadingOverlayTimedOutTick(server, session,
                                                                        std::nullopt);
    // The refresh made tick 1 and the two timeouts make ticks 2 and 3; opening adds none. Timeouts
    // keep the refreshed kind and counts but move the last tick date to second 2.
    model->readingViewRecordsService().recordReadingOverlayTimedOutTick(server, session,
                                                                        std::nullopt);
    EXPECT_EQ(summaryOf(std::nullopt),
              (ReadingRemoteSummary{.contentKind = QStringLiteral("messages"),
                                    .messageCount = 12,
                                    .transcriptRecords = 40,
                                    .renderTick = 3,
                                    .hasRendered = true,
                                    .lastTickAt = start.addSecs(2)}));

    at(3);
    model->readingViewRecordsService().recordReadingOverlayOpened(server, session, std::nullopt);
    // Reopening puts the kind back to loading and clears the counts and the rendered flag, yet the
    // tick stays at 3 and the date moves to second 3.
    EXPECT_EQ(summaryOf(std::nullopt),
              (ReadingRemoteSummary{.contentKind = QStringLiteral("loading"),
                                    .renderTick = 3,
                                    .lastTickAt = start.addSecs(3)}));
    model->readingViewRecordsService().recordReadingOverlayRefresh(
        server, session, std::nullopt,
        {.contentKind = QStringLiteral("rawText"), .transcriptRecords = 2, .staleGood = true});
    const auto refreshed = summaryOf(std::nullopt);
    EXPECT_EQ(refreshed->renderTick, 4);
    EXPECT_TRUE(refreshed->hasRendered);
    EXPECT_TRUE(refreshed->staleGood);
    // The second refresh gave no message count, so the earlier 12 must not carry over.
    EXPECT_EQ(refreshed->messageCount, 0);
}

TEST_F(AppModelReadingViewRecords, TheSummaryIsReadExactlyByKey) {
    model->readingViewRecordsService().recordReadingOverlayOpened(server, session,
                                                                  QStringLiteral("kc"));
    EXPECT_FALSE(model->readingViewRecordsService().readingSummary({server, session, std::nullopt}))
        << "other socket, never opened";
    const auto summary = model->readingViewRecordsService().readingSummary({server, session, "kc"});
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->contentKind, QStringLiteral("loading"));
}

TEST_F(AppModelReadingViewRecords, TheOpenedDateIsReadExactlyByKey) {
    model->readingViewRecordsService().noteReadableOpened({server, session, std::nullopt}, start);
    EXPECT_EQ(model->readingViewRecordsService().readableOpenedDate(server, session, std::nullopt),
              start);
    // A null QString held in the optional is still a value, so it forms a different key from
    // nullopt and finds nothing.
    EXPECT_FALSE(model->readingViewRecordsService()
                     .readableOpenedDate(server, session, QString())
                     .has_value());
}

} // namespace app_model_reading_view_records_test
