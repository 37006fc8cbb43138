/*
 * Pins the values and decisions behind the reading view: time stamps, day labels, fallback
 * content, expansion keys, render fingerprints and tool descriptors. Several tests run a local
 * table of inputs and expected results through one function. The helpers build a fully populated
 * message and a view state around given content, and the expected keys and byte counts depend on
 * their strings. The last test chains parser helpers, message builder, fingerprint and hysteresis
 * in one lambda that runs on several threads.
 */
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingContentHysteresis.h"
#include "PelicarteCore/reading/ReadingFallbackDecision.h"
#include "PelicarteCore/reading/ReadingMessageBuilder.h"
#include "PelicarteCore/reading/ReadingStructuredInputs.h"
#include "PelicarteCore/reading/ReadingTimestamp.h"
#include "PelicarteCore/reading/ReadingUnavailableReason.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <future>

using namespace pelicarte;

namespace {

QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The tests below count these fixed strings by hand, 35 bytes of UTF-8 per message besides the
// text, so changing one shifts the expected keys and totals.
ReadingMessage message(qint64 id, const QString& text) {
    return {.id = id,
            .role = ReadingRole::assistant,
            .text = text,
            .reasoning = {u"thinking"_qs},
            .images = {{u"image/png"_qs, u"iVBORw0K"_qs}},
            .timestamp = utc("2024-03-05T10:11:12.345Z"),
            .toolActivity = {ReadingToolDescriptor(u"Bash"_qs, u"ls -la"_qs)}};
}

// Initialises by position, so reordering members of ReadingViewState calls for a matching change
// here. All but the content is empty, zero or false.
ReadingViewState stateWith(const ReadingViewContent& content) {
    return {content, false, std::nullopt, {}, {}, 0, 0, false, false};
}

// Works only for a state whose content is Messages: for another kind the fingerprint holds a
// different alternative and std::get throws std::bad_variant_access.
ReadingRenderFingerprint::Messages messagesPart(const ReadingViewState& state) {
    return std::get<ReadingRenderFingerprint::Messages>(state.renderFingerprint().content);
}

} // namespace

TEST(ReadingModel, ParseTimestampTakesOnlyInternetDateTimes) {
    struct Case {
        QJsonValue value;
        std::optional<QDateTime> expected;
    };
    // Offsets are converted, not dropped: 10:11:12+02:00 is 08:11:12 UTC, and 10:11:12.5-01:30 is
    // 11:41:12.500 UTC. A text without a zone, with a leading space or with an impossible day
    // gives nullopt, as does a JSON value that is not a string.
    const Case cases[] = {
        {u"2024-03-05T10:11:12.345Z"_qs, utc("2024-03-05T10:11:12.345Z")},
        {u"2024-03-05T10:11:12Z"_qs, utc("2024-03-05T10:11:12Z")},
        {u"2024-03-05T10:11:12+02:00"_qs, utc("2024-03-05T08:11:12Z")},
        {u"2024-03-05T10:11:12.5-01:30"_qs, utc("2024-03-05T11:41:12.500Z")},
        {u""_qs, std::nullopt},
        {u"2024-03-05"_qs, std::nullopt},
        {u"2024-03-05T10:11:12"_qs, std::nullopt},
        {u"2024-03-05 10:11:12Z"_qs, std::nullopt},
        {u" 2024-03-05T10:11:12Z"_qs, std::nullopt},
        {u"2024-02-30T10:11:12Z"_qs, std::nullopt},
        {1709633472, std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonObject{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = ClaudeTranscriptParser::parseTimestamp(c.value);
        EXPECT_EQ(parsed, c.expected) << c.value.toString().toStdString();
    }
}

TEST(ReadingModel, ExpansionKey) {
    // The key joins role, time, text, reasoning, images and tools with U+001E. An absent time is
    // written as nil and empty lists keep their separators, so the fields stay at fixed positions.
    const ReadingMessage plain{0, ReadingRole::user, u"hi"_qs, {}, {}, std::nullopt, {}};
    EXPECT_EQ(plain.expansionKey(), u"user\x1Enil\x1Ehi\x1E\x1E\x1E"_qs);

    // An image enters the key as its type and the length of its data, here 8 characters. The
    // expected literal is split after some separators because a hex escape swallows the hex digits
    // that follow: the 7 of the time or the B of Bash would become part of it.
    const ReadingMessage full = message(4, u"done"_qs);
    ReadingMessage renumbered = full;
    renumbered.id = 9;
    // 2024-03-05T10:11:12.345Z is 731326272.345 s after 2001-01-01.
    EXPECT_EQ(full.expansionKey(), u"assistant\x1E"
                                   u"731326272.345\x1E"
                                   u"done\x1Ethinking\x1E"
                                   u"image/png|8\x1E"
                                   u"Bash|ls -la"_qs);
    EXPECT_EQ(full.expansionKey(), renumbered.expansionKey());
    EXPECT_NE(full, renumbered);
}

TEST(ReadingModel, DayContextInTheGivenZone) {
    using D = ReadingDayContext;
    // The zone comes from the system's time zone data; without it the local times below would mean
    // nothing, so the ASSERT ends the test.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Local Berlin times (UTC+1 in winter).
    const auto local = [&](const char* text) {
        return QDateTime(QDate::fromString(QString::fromLatin1(text).left(10), Qt::ISODate),
                         QTime::fromString(QString::fromLatin1(text).mid(11), Qt::ISODate), berlin);
    };
    const QDateTime now = local("2024-03-15T12:00:00");
    const QDateTime newYear = local("2025-01-01T09:00:00");
    struct Case {
        QDateTime date;
        QDateTime now;
        D expected;
    };
    // The weekday form reaches six days back: from March 15, March 9 is still a weekday and March
    // 8 becomes a date. The future day two days ahead gets a date too. Yesterday takes precedence
    // over the change of year, so December 31 seen from January 1 is yesterday, whereas December
    // 30 gets a date with its year.
    const Case cases[] = {
        {local("2024-03-15T00:30:00"), now, D::today},
        {local("2024-03-14T23:59:00"), now, D::yesterday},
        {local("2024-03-13T12:00:00"), now, D::weekday},
        {local("2024-03-09T12:00:00"), now, D::weekday},
        {local("2024-03-08T12:00:00"), now, D::date},
        {local("2024-03-17T12:00:00"), now, D::date},
        {local("2024-12-30T12:00:00"), newYear, D::dateWithYear},
        {local("2024-12-31T12:00:00"), newYear, D::yesterday},
        // 23:30 UTC on Dec 31 is already Jan 1 in Berlin.
        {utc("2024-12-31T23:30:00Z"), newYear, D::today},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingTimestamp::dayContext({.date = c.date, .now = c.now, .zone = berlin}),
                  c.expected)
            << c.date.toString(Qt::ISODate).toStdString();
}

TEST(ReadingModel, FallbackAndNotReadyDecisions) {
    using C = ReadingViewContent;
    const QString pane = u"$ claude"_qs;
    const auto fallback = [&](bool had, qint64 records, qint64 parsed) {
        return ReadingFallbackDecision::fallbackContent({had, records, parsed, pane});
    };
    // The failure variant needs three records and none parsed: 2 and 0 gives plain text, 3 and 0
    // the failure, 3 and 1 plain text again. With the first flag false, even 9 and 0 stays plain
    // text.
    EXPECT_EQ(fallback(true, 2, 0), C{C::RawText{pane}});
    EXPECT_EQ(fallback(true, 3, 0), C{C::RawTextAfterParseFailure{pane}});
    EXPECT_EQ(fallback(true, 3, 1), C{C::RawText{pane}});
    EXPECT_EQ(fallback(false, 9, 0), C{C::RawText{pane}});
    // Salvaged records replace the failure variant, not the plain one: they show for 3 records but
    // are ignored for 2. An empty list leaves the failure variant in place.
    const QList<ReadingSalvagedRecord> salvaged{{0, u"summary"_qs, 120}};
    EXPECT_EQ(ReadingFallbackDecision::fallbackContent({true, 3, 0, pane}, salvaged),
              C{C::SalvagedRecords{salvaged}});
    EXPECT_EQ(ReadingFallbackDecision::fallbackContent({true, 3, 0, pane}, {}),
              C{C::RawTextAfterParseFailure{pane}});
    EXPECT_EQ(ReadingFallbackDecision::fallbackContent({true, 2, 0, pane}, salvaged),
              C{C::RawText{pane}});

    EXPECT_EQ(ReadingUnavailableReason::terminalContent(true), C{C::SessionEnded{}});
    EXPECT_EQ(ReadingUnavailableReason::terminalContent(false), C{C::Unreachable{}});

    using ReadingStructuredInputs::areNotReady;
    struct Ready {
        ReadingStructuredInputs::Facts facts;
        bool notReady;
    };
    // The deciding fact differs by agent. With isClaude set, the conversation id decides and the
    // exact path may be missing; without it, the exact path decides and the id may be missing. An
    // unknown agent kind is not ready even when the other facts are present.
    const Ready facts[] = {
        {{.isClaude = true,
          .conversationIdResolved = true,
          .hasWorkingDir = true,
          .hasExactPath = true,
          .agentKindKnown = false},
         true},
        {{.isClaude = true,
          .conversationIdResolved = false,
          .hasWorkingDir = true,
          .hasExactPath = true,
          .agentKindKnown = true},
         true},
        {{.isClaude = true,
          .conversationIdResolved = true,
          .hasWorkingDir = false,
          .hasExactPath = false,
          .agentKindKnown = true},
         false},
        {{.isClaude = false,
          .conversationIdResolved = false,
          .hasWorkingDir = false,
          .hasExactPath = true,
          .agentKindKnown = true},
         false},
        {{.isClaude = false,
          .conversationIdResolved = true,
          .hasWorkingDir = false,
          .hasExactPath = false,
          .agentKindKnown = true},
         true},
    };
    for (const Ready& c : facts)
        EXPECT_EQ(areNotReady(c.facts), c.notReady);

    using ReadingStructuredInputs::decideNotReady;
    using N = ReadingStructuredInputs::NotReadyDecision;
    struct Decision {
        ReadingStructuredInputs::Progress progress;
        N expected;
    };
    // Loading lasts until the attempt was made and the window has elapsed as well; one of the two
    // is not enough. Ready inputs go to the raw fallback without waiting for either.
    const Decision decisions[] = {
        {{.inputsNotReady = false, .resolveAttempted = false, .resolveWindowElapsed = false},
         N::rawFallback},
        {{.inputsNotReady = true, .resolveAttempted = true, .resolveWindowElapsed = false},
         N::loading},
        {{.inputsNotReady = true, .resolveAttempted = false, .resolveWindowElapsed = true},
         N::loading},
        {{.inputsNotReady = true, .resolveAttempted = true, .resolveWindowElapsed = true},
         N::rawFallback},
    };
    for (const Decision& c : decisions)
        EXPECT_EQ(decideNotReady(c.progress), c.expected);
}

TEST(ReadingModel, RenderFingerprint) {
    using C = ReadingViewContent;
    const ReadingRenderFingerprint::Messages empty =
        messagesPart(stateWith({C::Messages{{}, false}}));
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.lastMessageID, std::nullopt);
    EXPECT_EQ(empty.lastMessageTimestamp, std::nullopt);
    EXPECT_EQ(empty.totalContentBytes, 0);
    EXPECT_EQ(
        stateWith({C::Loading{}}).renderFingerprint().content,
        ReadingRenderFingerprint::ContentPart(ReadingRenderFingerprint::Other{{C::Loading{}}}));

    const QList<ReadingMessage> list{message(0, u"first"_qs), message(1, u"last"_qs)};
    const ReadingViewState state = stateWith({C::Messages{list, false}});
    const ReadingRenderFingerprint::Messages part = messagesPart(state);
    EXPECT_EQ(part.count, 2);
    EXPECT_EQ(part.lastMessageID, 1);
    EXPECT_EQ(part.lastMessageTimestamp, list[1].timestamp);
    // Per message: text, "thinking", "image/png", "iVBORw0K", "Bash", "ls -la".
    EXPECT_EQ(part.totalContentBytes, 5 + 4 + 2 * (8 + 9 + 8 + 4 + 6));
    EXPECT_EQ(state.renderFingerprint(), state.renderFingerprint());

    ReadingViewState truncated = stateWith({C::Messages{list, true}});
    EXPECT_NE(truncated.renderFingerprint(), state.renderFingerprint());

    QList<ReadingMessage> longer = list;
    // The added é is one UTF-16 unit but two bytes in UTF-8, so the total rises from 79 to 81;
    // counting with QString::size() would give 80.
    longer.last().text += u'é';
    const ReadingRenderFingerprint::Messages grown =
        messagesPart(stateWith({C::Messages{longer, false}}));
    EXPECT_EQ(grown.totalContentBytes, part.totalContentBytes + 2);
    EXPECT_NE(grown.contentSignature, part.contentSignature);

    QList<ReadingMessage> renumbered = list;
    // Only the first message changes its id, so count, last id, last time and byte total stay the
    // same and the signature alone has to show the difference.
    renumbered[0].id = 7;
    EXPECT_NE(messagesPart(stateWith({C::Messages{renumbered, false}})).contentSignature,
              part.contentSignature);
    QList<ReadingMessage> noDetail = list;
    // An empty detail and an absent one both add no bytes, so the signature has to encode presence
    // itself and not just the characters.
    noDetail[0].toolActivity = {ReadingToolDescriptor(u"Bash"_qs, u""_qs)};
    QList<ReadingMessage> absentDetail = list;
    absentDetail[0].toolActivity = {ReadingToolDescriptor(u"Bash"_qs, std::nullopt)};
    EXPECT_NE(messagesPart(stateWith({C::Messages{noDetail, false}})).contentSignature,
              messagesPart(stateWith({C::Messages{absentDetail, false}})).contentSignature);
    // A call's output arrives while the call stays the same: the view must draw it.
    QList<ReadingMessage> finished = absentDetail;
    finished[0].toolActivity[0].setOutput(u"made"_qs);
    EXPECT_NE(messagesPart(stateWith({C::Messages{finished, false}})).contentSignature,
              messagesPart(stateWith({C::Messages{absentDetail, false}})).contentSignature);

    ReadingViewState prompted = state;
    prompted.prompt =
        SessionStatus::AwaitingPrompt{SessionStatus::WaitingPromptKind::yesNo, u"Proceed?"_qs};
    EXPECT_NE(prompted.renderFingerprint(), state.renderFingerprint());
}

TEST(ReadingModel, ToolDescriptorHoldsTheMaskedDetail) {
    // Only the value after the equals sign is masked, so the variable name and the rest of the
    // command stay readable. An absent detail stays absent rather than becoming empty.
    const ReadingToolDescriptor withSecret(u"Bash"_qs, u"export API_TOKEN=abc123 && make"_qs);
    EXPECT_EQ(withSecret.detail(), u"export API_TOKEN=[REDACTED] && make"_qs);
    EXPECT_EQ(withSecret.name(), u"Bash"_qs);
    EXPECT_EQ(ReadingToolDescriptor(u"Read"_qs, std::nullopt).detail(), std::nullopt);
}

TEST(ReadingModel, ToolDescriptorHoldsWhatTheCallShowsOfItsOutput) {
    const QString tenLines = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"_qs;
    const QString long160 = QString(160, u'x');
    // Ten lines and 160 characters in a line are shown whole: a line of 161 becomes 160 plus an
    // ellipsis, and an eleventh line becomes a line holding just the ellipsis. In the row with a
    // blank tenth line, the first ten of eleven lines end in that blank, which is dropped before
    // the mark is added.
    const struct {
        const char* name;
        QString output;
        std::optional<QString> shown;
    } cases[] = {
        {"one line", u"made"_qs, u"made"_qs},
        {"blank lines at the ends dropped, inner ones kept", u"\n \nmade\n\nok\n\n"_qs,
         u"made\n\nok"_qs},
        {"carriage returns", u"a\r\nb\rc"_qs, u"a\nb\nc"_qs},
        {"white space alone", u" \n\t\n"_qs, std::nullopt},
        {"ten lines whole", tenLines, tenLines},
        {"the eleventh line left out", tenLines + u"\n11"_qs, tenLines + u"\n…"_qs},
        {"a blank line before the cut goes with it", tenLines.section(u'\n', 0, 8) + u"\n\n10"_qs,
         tenLines.section(u'\n', 0, 8) + u"\n…"_qs},
        {"a line of 160 characters whole", long160, long160},
        {"a line of 161 cut", long160 + u'y', long160 + u'…'},
        {"a secret masked before the cut", u"export API_TOKEN=abc123\nok"_qs,
         u"export API_TOKEN=[REDACTED]\nok"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingToolDescriptor tool(u"Bash"_qs, std::nullopt);
        EXPECT_EQ(tool.output(), std::nullopt) << "a call runs until its output arrives";
        tool.setOutput(c.output);
        EXPECT_EQ(tool.output(), c.shown);
    }
}

// The parsers build these values on worker threads and the model compares them.
TEST(ReadingModel, ValuesAreBuiltAndComparedOnWorkerThreads) {
    // Returns a bool instead of asserting, so the result is reported on the test's own thread. One
    // turn gives two messages, the user's and an answer whose reasoning holds the lead-in folded
    // by the tool call, so 50 turns give 100.
    const auto build = [](int seed) {
        ReadingMessageBuilder builder;
        for (int i = 0; i < 50; ++i) {
            const auto time = ClaudeTranscriptParser::parseTimestamp(
                QStringLiteral("2024-03-05T10:%1:12Z").arg(i, 2, 10, QLatin1Char('0')));
            builder.appendUser(QStringLiteral("turn %1").arg(i), time, {});
            builder.appendAssistantText(u"Let me look."_qs, time);
            builder.markToolCall(ReadingToolDescriptor(
                u"Bash"_qs,
                QStringLiteral("curl -u admin:pw%1 https://h/ && TOKEN=%2 run").arg(seed).arg(i)));
            builder.appendAssistantText(ClaudeTranscriptParser::stripStepMarkers(
                                            u"STEP-1/1: x\nDone with the lookup, all fine."_qs),
                                        std::nullopt);
        }
        const QList<ReadingMessage> list = builder.finish();
        const ReadingViewState state = stateWith({ReadingViewContent::Messages{list, false}});
        ReadingContentHysteresis hysteresis;
        // The last answer was added without a time, so this dereference relies on the builder
        // handing it the time of the folded lead-in.
        const QDateTime now = *list.last().timestamp;
        const auto shown = hysteresis.evaluate(state.content, u"s"_qs, now);
        // Loading for the same key at the same instant must leave the shown messages in place,
        // which is why the state's own content is evaluated first.
        const auto kept = hysteresis.evaluate({ReadingViewContent::Loading{}}, u"s"_qs, now);
        return list.size() == 100 && list.last().reasoning == QStringList{u"Let me look."_qs} &&
               list.last().toolActivity.first().detail() ==
                   u"curl -u [REDACTED] https://h/ && TOKEN=[REDACTED] run"_qs &&
               state == ReadingViewState(state) &&
               state.renderFingerprint() == stateWith(state.content).renderFingerprint() &&
               kept.content == shown.content &&
               ReadingTimestamp::dayContext({.date = now, .now = now, .zone = QTimeZone::utc()}) ==
                   ReadingDayContext::today;
    };
    std::vector<std::future<bool>> workers;
    // std::launch::async runs the workers on threads of their own; the default policy may put a
    // task off until get() and run it on the calling thread, where nothing overlaps.
    for (int seed = 0; seed < 16; ++seed)
        workers.push_back(std::async(std::launch::async, build, seed));
    for (std::future<bool>& worker : workers)
        EXPECT_TRUE(worker.get());
}
