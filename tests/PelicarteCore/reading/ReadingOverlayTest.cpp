#include "PelicarteCore/reading/ReadingContentHysteresis.h"
#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"
#include "PelicarteCore/reading/ReadingDismissGrace.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

using C = ReadingViewContent;
using H = ReadingContentHysteresis;

const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QString session = u"0A1B|sock|main"_qs;

C conversation(const QString& text) {
    return {
        C::Messages{{ReadingMessage{0, ReadingRole::user, text, {}, {}, std::nullopt, {}}}, false}};
}

const C good = conversation(u"hello"_qs);
const C raw{C::RawText{u"$ "_qs}};
const C unreachable{C::Unreachable{}};
const C loading{C::Loading{}};

// One refresh: what comes in, `seconds` after `start`, and what the overlay shows.
struct Tick {
    C content;
    double seconds;
    H::Outcome expected;
    QString identity = session;
};

void run(const std::vector<Tick>& ticks) {
    H hysteresis;
    int index = 0;
    for (const Tick& tick : ticks) {
        const H::Outcome outcome = hysteresis.evaluate(tick.content, tick.identity,
                                                       start.addMSecs(qint64(tick.seconds * 1000)));
        EXPECT_EQ(outcome.content.kindName(), tick.expected.content.kindName()) << "tick " << index;
        EXPECT_TRUE(outcome == tick.expected) << "tick " << index;
        ++index;
    }
}

} // namespace

TEST(ReadingContentHysteresis, HidesAtMostTwoBadTicks) {
    run({
        {raw, 0, {raw, {}}},
        {good, 1, {good, {}}},
        {raw, 3.9, {good, H::Refreshing{2}}},
        {unreachable, 5, {good, H::Reconnecting{4}}},
        {raw, 7, {raw, {}}},
        {unreachable, 9, {unreachable, {}}},
        {good, 11, {good, {}}},
        {unreachable, 12, {good, H::Reconnecting{1}}},
    });
}

TEST(ReadingContentHysteresis, SixtySecondEdge) {
    run({
        {good, 0, {good, {}}},
        {raw, 60, {good, H::Refreshing{60}}},
        {loading, 60, {good, H::Refreshing{60}}},
    });
    run({
        {good, 0, {good, {}}},
        {raw, 61, {raw, {}}},
        // The cache went with the old content.
        {loading, 62, {loading, {}}},
    });
    run({
        {good, 0, {good, {}}},
        {loading, 60.5, {loading, {}}},
        {raw, 60.5, {raw, {}}},
    });
}

TEST(ReadingContentHysteresis, LoadingEmptyListsEndedSessionsAndClocks) {
    const C empty{C::Messages{{}, false}};
    const C ended{C::SessionEnded{}};
    run({
        {good, 0, {good, {}}},
        {loading, 1, {good, H::Refreshing{1}}},
        {loading, 2, {good, H::Refreshing{2}}},
        {raw, 3, {good, H::Refreshing{3}}},
        {raw, 4, {good, H::Refreshing{4}}},
        // An empty conversation resets the streak but keeps the older cache.
        {empty, 5, {empty, {}}},
        {loading, 6, {good, H::Refreshing{6}}},
        {raw, 7, {good, H::Refreshing{7}}},
        {raw, 8, {good, H::Refreshing{8}}},
        {raw, 9, {raw, {}}},
    });
    run({
        {good, 10, {good, {}}},
        // The clock went backwards since the cache was stored.
        {raw, 2, {good, H::Refreshing{0}}},
        {ended, 12, {ended, {}}},
        {raw, 13, {raw, {}}},
        {loading, 14, {loading, {}}},
    });
}

TEST(ReadingContentHysteresis, AnotherSessionStartsAfresh) {
    const C other = conversation(u"other"_qs);
    run({
        {good, 0, {good, {}}},
        {raw, 1, {good, H::Refreshing{1}}},
        {raw, 2, {raw, {}}, u"0A1B||second"_qs},
        {other, 3, {other, {}}, u"0A1B||second"_qs},
        {raw, 4, {other, H::Refreshing{1}}, u"0A1B||second"_qs},
        // Back to the first session: its old cache is gone.
        {raw, 5, {raw, {}}},
    });
}

TEST(ReadingDismissGrace, WindowWithTolerance) {
    using namespace std::chrono;
    using ReadingDismissGrace::shouldDismiss;
    const auto opened = ReadingDismissGrace::Clock::time_point(seconds(100));
    EXPECT_TRUE(shouldDismiss(std::nullopt, opened));
    EXPECT_FALSE(shouldDismiss(opened, opened + milliseconds(500)));
    EXPECT_FALSE(shouldDismiss(opened, opened + nanoseconds(799'998'000)));
    EXPECT_TRUE(shouldDismiss(opened, opened + nanoseconds(799'999'500)));
    EXPECT_TRUE(shouldDismiss(opened, opened + milliseconds(800)));
    EXPECT_TRUE(shouldDismiss(opened, opened, 0));
    EXPECT_TRUE(shouldDismiss(opened, opened, -1));
}

TEST(ReadingDiagnosticsEvents, Lines) {
    using namespace ReadingDiagnosticsEvents;
    const QByteArray longCsi = "\x1b[" + QByteArray("1;").repeated(18) + "1m";
    ASSERT_EQ(longCsi.size(), 40);
    struct Case {
        QString line;
        QString expected;
    };
    const Case cases[] = {
        {sessionSummaryEvent(
             {.ticks = 12, .fallbackTransitions = 2, .staleTicks = 3, .lastKind = u"messages"_qs}),
         uR"(PLT-EVENT|reading_session_summary|reading|{"fallbacks":"2","lastKind":"messages","staleTicks":"3","ticks":"12"})"_qs},
        {fallbackTransitionEvent({.from = u"messages"_qs, .to = u"rawText"_qs},
                                 {{u"records"_qs, u"14"_qs},
                                  {u"unrecognized"_qs, u"2"_qs},
                                  {u"transition"_qs, u"stale"_qs}}),
         uR"(PLT-EVENT|reading_fallback|reading|{"records":"14","transition":"messages->rawText","unrecognized":"2"})"_qs},
        {dismissalEvent(std::nullopt, true, u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"chunk":"unknown","grace":"true","verdict":"user-input"})"_qs},
        {dismissalEvent(QByteArray(), false, u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"chunk":"unknown","grace":"false","verdict":"user-input"})"_qs},
        {dismissalEvent(QByteArray("q"), false, u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"grace":"false","len":"1","printable":"true","verdict":"user-input"})"_qs},
        {dismissalEvent(longCsi, false, u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"grace":"false","hex":")"_qs +
             QString::fromLatin1(longCsi.first(32).toHex()) +
             uR"(","len":"40","verdict":"user-input"})"_qs},
        {dismissalEvent(QByteArray("\x1b[A"), false, u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"grace":"false","hex":"1b5b41","len":"3","verdict":"user-input"})"_qs},
        // Alt+x: the escape alone, not the letter.
        {dismissalEvent(QByteArray("\x1bx"), false, u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"grace":"false","hex":"1b","len":"2","verdict":"user-input"})"_qs},
        // A bracketed paste: its opening sequence, never the pasted password.
        {dismissalEvent(QByteArray("\x1b[200~hunter2-pasted-password\x1b[201~"), true,
                        u"user-input"_qs),
         uR"(PLT-EVENT|reading_dismissal|reading|{"grace":"true","hex":"1b5b3230307e","len":"35","verdict":"user-input"})"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line.toStdString(), c.expected.toStdString());
}

TEST(ReadingViewContent, KindNames) {
    const std::pair<C, const char*> kinds[] = {
        {good, "messages"},
        {C{C::SalvagedRecords{}}, "salvagedRecords"},
        {raw, "rawText"},
        {C{C::RawTextAfterParseFailure{}}, "rawTextAfterParseFailure"},
        {loading, "loading"},
        {unreachable, "unreachable"},
        {C{C::SessionEnded{}}, "sessionEnded"},
    };
    for (const auto& [content, name] : kinds)
        EXPECT_EQ(content.kindName().toStdString(), name);
}
