/*
 * Checks the reading view, its parse memos, the misrender captures and the opening of paths over a
 * scripted server that answers commands from a table. The table is keyed by the exact command
 * text, built with the same TmuxCommands functions the model uses, so a wrong owner, budget,
 * filter flag or known stat gets an empty reply and shows up as a wrong state. Tests plant samples
 * and conversation ids, call read(), then count connections and sent commands to show what was
 * spared as well as what was shown. Captures land in a temporary state folder and are written on
 * another thread, so tests that only read must poll for them. The derived fixtures add a Gemini
 * session and a server that holds one file.
 */
#include "PelicarteKit/model/ScriptedServer.h"

#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/reading/ReadingPaths.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingFallbackDecision.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/model/RecordedLaunches.h"
#include "support/model/SampledValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_reading_state_test {

// SetUp notes this id for "work", and it is also part of the expected commands and of each record,
// so a read matches the table only while all of them share it.
const QString conversation = QStringLiteral("c0ffee00-1111-2222-3333-444455556666");

// Builds one JSONL record: a user's content is a plain string, an assistant's a list with one text
// block. n gives both the uuid and the last digit of the second, so 2 gives "u2" and 10:00:02; it
// must stay a single digit to keep the timestamp valid. The text is not escaped, so it may hold no
// quote, backslash or line break.
QString claudeRecord(const char* role, const QString& text, int n) {
    const QString content = QString::fromLatin1(role) == QLatin1String("user")
                                ? QStringLiteral("\"%1\"").arg(text)
                                : QStringLiteral("[{\"type\":\"text\",\"text\":\"%1\"}]").arg(text);
    return QStringLiteral("{\"type\":\"%1\",\"message\":{\"role\":\"%1\",\"content\":%2},"
                          "\"uuid\":\"u%3\",\"timestamp\":\"2026-12-17T10:00:0%3Z\","
                          "\"sessionId\":\"%4\"}\n")
        .arg(QString::fromLatin1(role), content, QString::number(n), conversation);
}

// Built from conversation during start-up, which works because objects in one source file are
// initialised in the order they are defined; it must stay below it.
const QString twoMessages = claudeRecord("user", QStringLiteral("Fix the build"), 1) +
                            claudeRecord("assistant", QStringLiteral("Done, the build passes."), 2);

// Puts the stat line the read script prints in front of the transcript: withStat("100:10", text)
// starts with "@@PELICARTE-READING-STAT:100:10@@" on a line of its own, and 100:10 is what the
// memo then keeps.
QString withStat(const QString& stat, const QString& payload) {
    return QStringLiteral("@@PELICARTE-READING-STAT:") + stat + QStringLiteral("@@\n") + payload;
}

// The exact command expected for the noted conversation. The budget passes through clampedBudget
// here too, because the reply table compares whole strings.
QString claudeRead(const std::optional<QString>& owner, bool filtered,
                   const std::optional<QString>& knownStat) {
    return TmuxCommands::readClaudeTranscriptTail(
        conversation, owner, TmuxCommands::clampedBudget(3'000'000), filtered, knownStat);
}

// A model over a scripted server, its captures in a private folder, a Claude Code session "work"
// whose conversation id is known.
class AppModelReadingState : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the model is made, and the scripted server is installed before it too, so
        // that no part of the model starts with the real state folder or a real connection.
        qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
        scripted.install(fixture);
        // The login user that a noted conversation owner is compared with; it has to be in box
        // before the server is saved.
        box.username = QStringLiteral("dev");
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .agentKinds({{key("work"), AgentKind::claude}});
        // The sweep that told the kind is past the 10 s a pane's sample stands in for a capture.
        fixture.now = fixture.now.addSecs(10);
        model->sessionTitlesService().noteSessionConversation(
            LiveTitleKey{box.id, QStringLiteral("work"), std::nullopt}, conversation);
    }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    SessionStateKey key(const char* name) const {
        return {box.id, QString::fromLatin1(name), std::nullopt};
    }
    ReadingViewState read(const char* name = "work", AppModelTaskScope scope = {}) {
        // The socket is left out, so the state, the titles and the memos are all looked up under
        // the same key that key() builds.
        return runTask(model->readingFetches().readingViewState(box.id, QString::fromLatin1(name),
                                                                std::nullopt, scope));
    }
    // Answers the transcript reads from a table of exact commands; the rest print nothing.
    void answer(QHash<QString, QString> replies) {
        // The table is copied into the function, since that runs long after answer() has returned.
        // A new call replaces the whole table, so replies from an earlier one are gone.
        scripted.reply = [replies](const QString& command) {
            return ScriptedReply::text(replies.value(command));
        };
    }
    // The samples written whole: the capture writes a sample's description last, on its own thread.
    QStringList samples() const {
        // A folder that doesn't exist yet lists as empty, so this can be called before anything
        // was captured.
        const QDir folder(stateHome.filePath(QStringLiteral("Pelicarte/Logs/readable-misrenders")));
        QStringList complete;
        for (const QString& sample : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo::exists(folder.filePath(sample + QStringLiteral("/meta.json"))))
                complete << sample;
        }
        return complete;
    }

    // Declared before fixture and so destroyed after it: the folder is still there while the
    // fixture goes.
    QTemporaryDir stateHome;
    AppModelFixture fixture;
    ScriptedServer scripted;
    AppModel* model = nullptr;
    // A change to this object reaches the model only through another saveServers().
    Server box = namedServer(QStringLiteral("Box"));
};

TEST_F(AppModelReadingState, UnavailableStatesAttemptNoConnection) {
    const ReadingViewContent unreachable{ReadingViewContent::Unreachable{}};
    const ReadingViewContent ended{ReadingViewContent::SessionEnded{}};
    // An id that no saved server has, so there is nothing to connect to.
    const QUuid unknown = QUuid::createUuid();
    EXPECT_EQ(
        runTask(model->readingFetches().readingViewState(unknown, "work", std::nullopt)).content,
        unreachable);
    // The server is still unknown; only the session's planted state differs from the call above,
    // so the ended state must be looked at before the missing server.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .states(
            {{{unknown, QStringLiteral("work"), std::nullopt}, AwaitingState::shellAfterAgent}});
    EXPECT_EQ(
        runTask(model->readingFetches().readingViewState(unknown, "work", std::nullopt)).content,
        ended)
        << "an ended session says so";
    // box is a saved server, so here the pause alone keeps the read from connecting.
    pelicarte::testing::pauseRetries(model->serverConnectionsService(), box.id);
    EXPECT_EQ(read().content, unreachable) << "retries are paused";
    EXPECT_EQ(scripted.connects, 0);
}

// Three rejected logins in a row pause the server; a cancelled attempt between them is no outcome
// at all, so it neither resets nor adds to the count.
TEST_F(AppModelReadingState, RejectedLoginsAreNotedOnceEachAndCancelledOnesNotAtAll) {
    const auto rejected =
        std::make_exception_ptr(SSHError::authenticationFailed("Permission denied"));
    scripted.connectFailure = rejected;
    read();
    read();
    scripted.connectFailure = std::make_exception_ptr(CancellationError());
    read();
    // Two rejections and one cancellation so far. Had the cancellation counted, the total would be
    // three and the server paused; had it reset the count, the rejection below would be the first
    // and not pause it.
    EXPECT_FALSE(
        model->serverConnectionsService().authRetryPausedServerIds().get().contains(box.id));
    scripted.connectFailure = rejected;
    EXPECT_EQ(read().content, ReadingViewContent{ReadingViewContent::Unreachable{}});
    EXPECT_TRUE(
        model->serverConnectionsService().authRetryPausedServerIds().get().contains(box.id));
    // Each of the four reads tried to connect once, the cancelled one included, so a failed login
    // is not retried within a read.
    EXPECT_EQ(scripted.connects, 4);
}

// The second call sends the known stat; the server's "unchanged" is answered from the memo, and
// the memo belongs to the login user only.
TEST_F(AppModelReadingState, AnUnchangedTranscriptIsServedFromTheMemo) {
    // Two different commands: the first read has no stat to send, the second carries the 100:10
    // that the first reply reported.
    answer({{claudeRead(std::nullopt, true, std::nullopt), withStat("100:10", twoMessages)},
            {claudeRead(std::nullopt, true, QStringLiteral("100:10")),
             QStringLiteral("@@PELICARTE-READING-UNCHANGED@@\n")}});
    const ReadingViewState first = read();
    const auto* messages = std::get_if<ReadingViewContent::Messages>(&first.content.value);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->messages.size(), 2);
    EXPECT_EQ(first.transcriptRecordCount, 2);
    const ReadingParseMemo memo =
        model->readingFetches().readingParseMemo(key("work")).value_or(ReadingParseMemo{});
    EXPECT_EQ(memo.stat, "100:10");
    EXPECT_FALSE(memo.ownerUser);

    // A marked memo shows that nothing was parsed again.
    ReadingParseMemo marked = memo;
    // Cuts the memo from two messages to one but keeps its stat, so the next read still sends
    // 100:10. One message in the result means the memo answered; a new parse would give two.
    marked.messages.removeLast();
    model->readingFetches().storeReadingParseMemo(key("work"), marked);
    const ReadingViewState second = read();
    ASSERT_TRUE(std::holds_alternative<ReadingViewContent::Messages>(second.content.value));
    EXPECT_EQ(std::get<ReadingViewContent::Messages>(second.content.value).messages.size(), 1);
    EXPECT_EQ(scripted.sent(claudeRead(std::nullopt, true, QStringLiteral("100:10"))), 1);
    // Every connection the two reads opened has been closed again.
    EXPECT_EQ(scripted.closes, scripted.connects);
}

// The login user sees no file; the owner holds it. An owner that is the login user after
// trimming is no owner, so nothing is read twice.
TEST_F(AppModelReadingState, TheOwnerIsAskedWhenTheLoginUserSeesNothing) {
    const LiveTitleKey live{box.id, QStringLiteral("work"), std::nullopt};
    // "dev\n" becomes "dev" after trimming, which is box.username.
    model->sessionTitlesService().noteSessionConversationOwner(live, QStringLiteral("dev\n"));
    read();
    // The command is looked for under the trimmed name, the form in which a second read would have
    // been sent.
    EXPECT_EQ(scripted.sent(claudeRead(QStringLiteral("dev"), true, std::nullopt)), 0);

    model->sessionTitlesService().noteSessionConversationOwner(live, QStringLiteral(" alice\n"));
    // Only alice's command has a reply. The login user's read prints nothing, and that empty
    // result is what sends the model on to the owner.
    answer(
        {{claudeRead(QStringLiteral("alice"), true, std::nullopt), withStat("7:7", twoMessages)}});
    const ReadingViewState state = read();
    ASSERT_TRUE(std::holds_alternative<ReadingViewContent::Messages>(state.content.value));
    // The memo keeps the trimmed owner, unlike the memo of a login user's read, whose ownerUser
    // stays empty.
    EXPECT_EQ(model->readingFetches()
                  .readingParseMemo(key("work"))
                  .value_or(ReadingParseMemo{})
                  .ownerUser,
              "alice");
}

TEST_F(AppModelReadingState, WhatATranscriptWithoutMessagesFallsBackTo) {
    // A content of 7 is valid JSON but neither a string nor a list of blocks, so each line counts
    // as a record and gives no message.
    const QString junk = QStringLiteral("{\"type\":\"user\",\"message\":{\"content\":7}}\n");
    struct Case {
        int records;
        const char* expected;
    };
    // The two sides of the limit: three records without a message count as a failed parse, two are
    // too few for that and the pane's text is shown plainly.
    for (const Case c : {Case{3, "records"}, Case{2, "raw"}}) {
        const QString payload = junk.repeated(c.records);
        // Both cases report stat 1:1 and answer only the read without a known stat. Had the first
        // case stored a memo, the second would send that stat and find no reply in the table.
        answer({{claudeRead(std::nullopt, true, std::nullopt), withStat("1:1", payload)}});
        const ReadingViewState state = read();
        EXPECT_EQ(state.transcriptRecordCount, c.records);
        // The expectation follows the parser itself: with nothing to salvage from the three
        // records, the raw text marked as following a parse failure takes the place of the
        // records.
        const QList<ReadingSalvagedRecord> salvaged =
            ClaudeTranscriptParser::salvageRecords(QStringView(payload), 50);
        if (QByteArray(c.expected) == "raw")
            EXPECT_TRUE(std::holds_alternative<ReadingViewContent::RawText>(state.content.value));
        else if (salvaged.isEmpty())
            EXPECT_TRUE(std::holds_alternative<ReadingViewContent::RawTextAfterParseFailure>(
                state.content.value));
        else
            EXPECT_EQ(state.content,
                      ReadingViewContent{ReadingViewContent::SalvagedRecords{salvaged}});
        EXPECT_TRUE(scripted.sent("-S -1500") || scripted.sent("1500")) << c.records;
    }
    // A failed parse stores no memo, so the next call parses again.
    EXPECT_FALSE(model->readingFetches().readingParseMemo(key("work")).has_value());
}

// With messages or while loading, the pane sample gives the status tail: the short capture is
// taken only when there is no sample, and a recent one from the sweep spares both commands.
TEST_F(AppModelReadingState, TheShortCaptureStandsInOnlyForAMissingPaneSample) {
    const QString rule(30, u'\u2500');
    // The input box sits between two rules, and the hint below it says that messages are queued;
    // that is how "fix the build" comes to be a queued message.
    const QString queuedTail = QStringLiteral("\u25cf working\n") + rule +
                               QStringLiteral("\n\u276f fix the build\n") + rule +
                               QStringLiteral("\n  Press up to edit queued messages\n");
    const auto shortCapture = [](const char* name) {
        return TmuxCommands::capturePaneScrollbackPlain(QString::fromLatin1(name), std::nullopt,
                                                        200);
    };
    // samplePaneTail returns an optional that is dereferenced unchecked, so this helper is only
    // for names it accepts, as the plain ones here are.
    const auto sampleOf = [](const char* name) {
        return *TmuxCommands::samplePaneTail(QString::fromLatin1(name), std::nullopt);
    };
    // The sample command has no entry and so prints nothing, which makes the sample missing and
    // leads to the short capture.
    answer({{claudeRead(std::nullopt, true, std::nullopt), withStat("100:10", twoMessages)},
            {shortCapture("work"), queuedTail}});
    // samples and captures are the numbers of sample and short capture commands the read is
    // expected to send.
    struct Case {
        const char* session;
        bool recentSample;
        bool loading;
        qsizetype samples;
        qsizetype captures;
    };
    // "work" shows messages, and "fresh", which has no kind and no conversation id, is loading;
    // both send one sample command and then one capture. With a fresh tail from the sweep, "work"
    // sends neither.
    for (const Case c : {Case{"work", false, false, 1, 1}, Case{"fresh", false, true, 1, 1},
                         Case{"work", true, false, 0, 0}}) {
        // Counts are taken per case, and the check after the loop needs the list to hold the last
        // case only.
        scripted.commands.clear();
        // With a memo left from the first case, the third would send stat 100:10, a command the
        // table doesn't answer.
        model->readingFetches().forgetReadingParseMemos();
        if (c.recentSample) {
            PaneTail row;
            row.sessionName = QString::fromLatin1(c.session);
            row.tail = queuedTail;
            // Stores the tail at the fixture's present time, so it is younger than the 10 s after
            // which a pane is sampled again.
            model->statusSamplingService().applyPaneTails({row}, box.id);
        }
        const ReadingViewState state = read(c.session);
        const std::string name = std::string(c.session) + (c.recentSample ? " sampled" : "");
        EXPECT_EQ(std::holds_alternative<ReadingViewContent::Loading>(state.content.value),
                  c.loading)
            << name;
        EXPECT_EQ(scripted.sent(sampleOf(c.session)), c.samples) << name;
        EXPECT_EQ(scripted.sent(shortCapture(c.session)), c.captures) << name;
        // The long capture of 1500 lines is for showing the pane as content, which neither
        // messages nor loading needs.
        EXPECT_EQ(scripted.sent(" -p -S -1500"), 0) << name;
        if (!c.loading)
            EXPECT_EQ(state.queuedMessages, QStringList{"fix the build"}) << name;
        else
            EXPECT_EQ(state.transcriptRecordCount, 0);
    }
    EXPECT_EQ(scripted.commands.join('\n').toStdString(),
              claudeRead(std::nullopt, true, std::nullopt).toStdString())
        << "a recent sample leaves the transcript read alone";
}

TEST_F(AppModelReadingState, MemosAreCappedAtSixKeepingTheNewest) {
    // Seven keys that differ only in the session name, stored from "0" to "6", one more than the
    // cap allows.
    for (int i = 0; i < 7; ++i)
        model->readingFetches().storeReadingParseMemo(
            {box.id, QString::number(i), std::nullopt},
            {QString::number(i), {}, {}, {}, 0, 0, false});
    int kept = 0;
    for (int i = 0; i < 7; ++i)
        kept += model->readingFetches().readingParseMemo({box.id, QString::number(i), {}}) ? 1 : 0;
    // One of the seven had to go. The next check makes sure it was not the one stored last.
    EXPECT_EQ(kept, 6);
    EXPECT_TRUE(model->readingFetches().readingParseMemo({box.id, "6", std::nullopt}));
}

TEST_F(AppModelReadingState, OnlyAGeminiPathInsideAnAntigravityBrainUsesTheAntigravityReader) {
    const QString brain = QStringLiteral(
        "/home/u/.gemini/antigravity-cli/brain/abc/.system_generated/logs/transcript.jsonl");
    struct Case {
        ReadingTranscriptKind parser;
        std::optional<QString> path;
        ReadingTranscriptKind fetch;
    };
    // The first path has both parts: the brain folder and the generated log inside it. The second
    // lacks the log, the third the brain, and the fourth case has no path at all, so all three
    // stay with Gemini. The last shows that the path means nothing to another parser.
    const QList<Case> cases{
        {ReadingTranscriptKind::gemini, brain, ReadingTranscriptKind::antigravity},
        {ReadingTranscriptKind::gemini, "/home/u/.gemini/antigravity-cli/brain/abc/chat.json",
         ReadingTranscriptKind::gemini},
        {ReadingTranscriptKind::gemini, "/tmp/.system_generated/logs/transcript.jsonl",
         ReadingTranscriptKind::gemini},
        {ReadingTranscriptKind::gemini, std::nullopt, ReadingTranscriptKind::gemini},
        {ReadingTranscriptKind::codex, brain, ReadingTranscriptKind::codex},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingFetches::readingFetchKind(c.parser, c.path), c.fetch)
            << c.path.value_or("none").toStdString();
}

TEST_F(AppModelReadingState, TheCaptureVersionNamesTheCommitWhenThereIsOne) {
    // An empty commit leaves out the brackets. Without a version the commit passed in is ignored
    // and the build's own line is used.
    EXPECT_EQ(ReadingFetches::readingCaptureAppVersion(QStringLiteral("1.4.2"), "3f9c2ab"),
              "1.4.2 (3f9c2ab)");
    EXPECT_EQ(ReadingFetches::readingCaptureAppVersion(QStringLiteral("1.4.2"), ""), "1.4.2");
    EXPECT_EQ(ReadingFetches::readingCaptureAppVersion(std::nullopt, "3f9c2ab"),
              BuildInfo::displayLine());
}

TEST_F(AppModelReadingState, AStuckOverlayIsRecordedWithItsEightKeysInOrder) {
    // Four refreshes for "work" and none for "other" give the renderTick of 4 and 0, and the
    // hasRendered of true and false, in the documents below.
    for (int tick = 0; tick < 4; ++tick)
        model->readingViewRecordsService().recordReadingOverlayRefresh(
            box.id, QStringLiteral("work"), std::nullopt, {});
    // 95.7 seconds is written as 95: the fraction is cut off, not rounded.
    model->readingFetches().captureReadingStuckLoading(box.id, QStringLiteral("work"), std::nullopt,
                                                       95.7);
    model->readingFetches().captureReadingStuckLoading(box.id, QStringLiteral("other"),
                                                       QStringLiteral("kc"), 91);
    QStringList written;
    // Waits up to 200 times 10 ms, about 2 s, for the capturing thread, and stops as soon as both
    // samples are complete.
    for (int i = 0; i < 200 && written.size() < 2; ++i) {
        QThread::msleep(10);
        written = samples();
    }
    ASSERT_EQ(written.size(), 2);
    QStringList documents;
    // Which folder belongs to which session is not known here, so both documents are collected and
    // searched by content.
    for (const QString& sample : written) {
        QFile file(stateHome.filePath("Pelicarte/Logs/readable-misrenders/" + sample +
                                      "/transcript.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        documents << QString::fromUtf8(file.readAll());
    }
    // The document writes the server id in upper case without braces, while Qt's own text is lower
    // case.
    const QString id = box.id.toString(QUuid::WithoutBraces).toUpper();
    // The time comes from the fixture's clock, which stands still, so the exact millisecond can be
    // expected.
    const qint64 ms = fixture.now.toMSecsSinceEpoch();
    // contains() on a string list compares whole entries, so key order, spacing and the lack of a
    // final newline are all checked. A missing socket is written as an empty string.
    EXPECT_TRUE(documents.contains(
        QStringLiteral("{\"capturedAtMs\":%1,\"hasRendered\":true,\"renderTick\":4,"
                       "\"secondsSinceOpen\":95,\"serverId\":\"%2\",\"sessionName\":\"work\","
                       "\"socketName\":\"\",\"stuckLoading\":true}")
            .arg(ms)
            .arg(id)))
        << documents.join("\n").toStdString();
    EXPECT_TRUE(documents.contains(
        QStringLiteral("{\"capturedAtMs\":%1,\"hasRendered\":false,\"renderTick\":0,"
                       "\"secondsSinceOpen\":91,\"serverId\":\"%2\",\"sessionName\":\"other\","
                       "\"socketName\":\"kc\",\"stuckLoading\":true}")
            .arg(ms)
            .arg(id)));
}

QByteArray readingFixture(const QString& name) {
    QFile file(QStringLiteral(PELICARTE_READING_FIXTURES "/") + name);
    // Called while a fixture object is being built as well, where only a non-fatal check fits; a
    // file that doesn't open then gives an empty transcript and a recorded failure.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// A Gemini session "gem" working in /srv/site.
class AppModelReadingGemini : public AppModelReadingState {
protected:
    void SetUp() override {
        // The base goes first because it makes the model whose sampling service is used below.
        AppModelReadingState::SetUp();
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .agentKinds({{key("gem"), AgentKind::gemini}});
        // The Gemini commands expected below contain this folder, so a different one would leave
        // every table entry unmatched.
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .workingDirs({{key("gem"), QStringLiteral("/srv/site")}});
    }
    // Records a transcript path for "gem" the way the agent id sweep would. The path stays with
    // the session for the rest of the test.
    void recordPath(const QString& path) {
        model->sessionTitlesService().ingestAgentSessionIds(
            {{"gemini", std::nullopt, QStringLiteral("gem"), {}, path, {}, {}}}, box.id);
    }
    // The Gemini tail command for the session's folder, with a budget of 4'000'000 and no known
    // stat; path is empty until recordPath has been called.
    static QString tail(const std::optional<QString>& path) {
        return TmuxCommands::readGeminiTranscriptTail(
            "/srv/site", std::nullopt, path, TmuxCommands::clampedBudget(4'000'000), std::nullopt);
    }
    static QString brainPath() {
        return QStringLiteral("/home/dev/.gemini/antigravity-cli/brain/3d5e/"
                              ".system_generated/logs/transcript.jsonl");
    }
    // Read while the fixture object is built, before SetUp runs, so it must not depend on the
    // model.
    const QString antigravity = QString::fromUtf8(readingFixture("antigravity-transcript.jsonl"));
};

TEST_F(AppModelReadingGemini, APathInAnAntigravityBrainIsReadWithTheAntigravityReader) {
    recordPath(brainPath());
    // The command names the recorded path, not the folder /srv/site, since the path already says
    // which transcript it is.
    answer({{TmuxCommands::readAntigravityTranscriptTail(
                 std::nullopt, brainPath(), TmuxCommands::clampedBudget(4'000'000), std::nullopt),
             withStat("5:5", antigravity)}});
    const ReadingViewState state = read("gem");
    ASSERT_TRUE(std::holds_alternative<ReadingViewContent::Messages>(state.content.value));
    EXPECT_EQ(std::get<ReadingViewContent::Messages>(state.content.value).messages.size(), 4);
    // The Gemini reader was not tried on this path first, so the choice is made from the path and
    // not from a failed parse.
    EXPECT_EQ(scripted.sent(tail(brainPath())), 0);
}

// A tail cut out of one JSON document parses to nothing: the head is read once and parsed.
TEST_F(AppModelReadingGemini, ATruncatedTailThatParsesToNothingIsReadFromItsHead) {
    const QString document = QString::fromUtf8(readingFixture("gemini-session.json"));
    // The head has a budget of 20'000'000 against 4'000'000 for the tail, so a document too long
    // for the tail can still be read whole from its start.
    const QString head = TmuxCommands::readGeminiTranscriptHead(
        "/srv/site", std::nullopt, std::nullopt, TmuxCommands::clampedBudget(20'000'000));
    // The second half of a JSON document begins in the middle of a value and can't be parsed by
    // itself; the marker in front tells the model that the start was cut off.
    answer({{tail(std::nullopt), withStat("9:9", TmuxCommands::readingTranscriptTruncationMarker +
                                                     "\n" + document.mid(document.size() / 2))},
            {head, withStat("9:9", document)}});
    const ReadingViewState state = read("gem");
    EXPECT_EQ(scripted.sent(head), 1);
    ASSERT_TRUE(std::holds_alternative<ReadingViewContent::Messages>(state.content.value));
    // The flag must describe the head that was shown, not the marker of the tail that was given
    // up.
    EXPECT_FALSE(std::get<ReadingViewContent::Messages>(state.content.value).truncated);
}

// The newest Gemini chat stands in for an unknown one only until the workspace's Antigravity
// transcript is found.
TEST_F(AppModelReadingGemini, ANewestFallbackGivesWayToTheWorkspacesAntigravityTranscript) {
    // The first line tells the model that the chat was picked only for being the newest. There is
    // no stat line, so both rounds below list the same command without a known stat.
    const QString newest = QStringLiteral("@@PELICARTE-READING-RESOLVE:newest@@\n") +
                           QString::fromUtf8(readingFixture("gemini-session.jsonl"));
    // In this round the workspace's Antigravity read has no entry and prints nothing, so the
    // newest chat stays and is flagged as a fallback.
    answer({{tail(std::nullopt), newest}});
    EXPECT_TRUE(read("gem").resolvedByNewestFallback);
    // The Gemini reply is the same as before; only the added Antigravity entry can change the
    // outcome.
    answer({{tail(std::nullopt), newest},
            {TmuxCommands::readAntigravityTranscriptByWorkspaceTail(
                 "/srv/site", std::nullopt, TmuxCommands::clampedBudget(4'000'000), std::nullopt),
             antigravity}});
    const ReadingViewState state = read("gem");
    EXPECT_FALSE(state.resolvedByNewestFallback);
    ASSERT_TRUE(std::holds_alternative<ReadingViewContent::Messages>(state.content.value));
    // Four is the count the Antigravity fixture gave in the test with the recorded path, which
    // ties these messages to that transcript.
    EXPECT_EQ(std::get<ReadingViewContent::Messages>(state.content.value).messages.size(), 4);
}

// A report reads the transcript afresh with the reader the session's path needs, and records
// that reader's command beside what it found.
TEST_F(AppModelReadingGemini, AReportReadsAndRecordsWithTheReaderThePathNeeds) {
    const QString brainTail = TmuxCommands::readAntigravityTranscriptTail(
        std::nullopt, brainPath(), TmuxCommands::clampedBudget(4'000'000), std::nullopt);
    // The case without a path has to come first, because a recorded path is not taken back and
    // would decide the reader for the cases after it.
    const struct {
        std::optional<QString> path;
        QString command;
        QString payload;
    } cases[] = {
        {std::nullopt, tail(std::nullopt),
         QString::fromUtf8(readingFixture("gemini-session.jsonl"))},
        {brainPath(), brainTail, antigravity},
    };
    const QDir folder(stateHome.filePath(QStringLiteral("Pelicarte/Logs/readable-misrenders")));
    for (const auto& c : cases) {
        // Removes the sample of the case before, so that exactly one is left to look at.
        QDir(folder).removeRecursively();
        if (c.path)
            recordPath(*c.path);
        answer({{c.command, withStat("7:7", c.payload)}});
        EXPECT_TRUE(
            runTask(model->readingFetches().reportReadingMisrender(box.id, "gem", std::nullopt)));
        // Read without polling: a report must have finished writing its sample when its task ends,
        // unlike the captures a read makes in passing.
        const QStringList written = samples();
        ASSERT_EQ(written.size(), 1) << c.command.toStdString();
        QFile meta(folder.filePath(written[0] + "/meta.json"));
        ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
        const QJsonObject fields = QJsonDocument::fromJson(meta.readAll()).object();
        EXPECT_EQ(fields.value("fetchCommand").toString(), c.command);
        // Zero here would mean that the transcript was parsed with the wrong reader even though
        // the right command was recorded.
        EXPECT_GT(fields.value("parsedMessages").toInteger(), 0) << c.command.toStdString();
    }
}

// A transcript that parsed to nothing is kept with its unfiltered refetch as the raw text, and
// the filtered command that fetched what was analysed.
TEST_F(AppModelReadingState, AnUnreadableTranscriptIsCapturedWithItsUnfilteredTail) {
    const QString junk = QStringLiteral("{\"type\":\"mystery\",\"n\":%1}\n");
    // Three records without a message, the number at which a transcript counts as unreadable and
    // not merely as short.
    const QString filtered = junk.arg(1) + junk.arg(2) + junk.arg(3);
    // The fourth record exists only in the unfiltered text, so the captured file shows which of
    // the two reads it came from.
    const QString unfiltered = filtered + junk.arg(4);
    answer({{claudeRead(std::nullopt, true, std::nullopt), withStat("3:3", filtered)},
            {claudeRead(std::nullopt, false, std::nullopt), withStat("3:4", unfiltered)}});
    read();
    QStringList written;
    // The capture runs beside the read, so the sample may appear after read() has returned; this
    // waits at most about 2 s.
    for (int i = 0; i < 200 && written.isEmpty(); ++i) {
        QThread::msleep(10);
        written = samples();
    }
    ASSERT_EQ(written.size(), 1);
    const QDir sample(stateHome.filePath("Pelicarte/Logs/readable-misrenders/" + written[0]));
    QFile raw(sample.filePath("transcript.raw.jsonl"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(raw.readAll()).trimmed(), unfiltered.trimmed());
    QFile meta(sample.filePath("meta.json"));
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QJsonObject fields = QJsonDocument::fromJson(meta.readAll()).object();
    // Although the raw file holds the unfiltered text, the command must be the filtered one, since
    // its output is what failed to parse.
    EXPECT_EQ(fields.value("fetchCommand").toString(),
              claudeRead(std::nullopt, true, std::nullopt));
}

// ---- Opening a path a conversation mentions ----

class AppModelReadingPaths : public AppModelReadingState {
protected:
    void SetUp() override {
        // Comes before the base's SetUp, which makes the model; a recorder set later would not be
        // the one the model launches through.
        fixture.dependencies.readingPathLaunch = launches;
        AppModelReadingState::SetUp();
        // Set after the model is made but before any path is opened, so the private folder has to
        // be chosen at the time of a click.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("XDG_RUNTIME_DIR");
        AppModelReadingState::TearDown();
    }
    // The server holds one file of size bytes, sent as base64 in lines of 76 characters.
    void serve(const QByteArray& bytes, qint64 size) {
        // The size the server reports is separate from the bytes it sends, which lets a test claim
        // 25 MiB without building them. The blanks before the number imitate a padded wc.
        scripted.reply = [bytes, size](const QString& command) {
            if (command.contains(QLatin1String("wc -c")))
                return ScriptedReply::text(QStringLiteral("  %1\n").arg(size));
            QString base64 = QString::fromLatin1(bytes.toBase64());
            // Each inserted newline moves the rest by one, hence 77 from one break to the next.
            // For 276 characters the breaks land at 76, 153 and 230, giving lines of 76, 76, 76
            // and 48.
            for (qsizetype at = 76; at < base64.size(); at += 77)
                base64.insert(at, QLatin1Char('\n'));
            // Anything other than the size question gets the file, so a test that cares which
            // command was sent has to count it.
            return ScriptedReply::text(base64 + QLatin1Char('\n'));
        };
    }
    void open(const QString& path) {
        runTask(model->readingPaths().openReadingPath(box.id, QStringLiteral("work"), std::nullopt,
                                                      path));
    }

    // The local paths handed to the desktop.
    QStringList opened() const {
        QStringList paths;
        for (const QUrl& file : launches->launched)
            paths.append(file.toLocalFile());
        return paths;
    }

    QTemporaryDir runtime;
    std::shared_ptr<RecordedLaunches> launches = std::make_shared<RecordedLaunches>();
};

TEST_F(AppModelReadingPaths, AThisComputerSessionOpensAnExistingLocalFileWithoutSSH) {
    // Blanks and capitals in the host name must not keep it from being recognised as this
    // computer.
    box.hostname = QStringLiteral(" LocalHost ");
    saveServers(model->savedServersService(), {box});
    const QString local = runtime.filePath(QStringLiteral("notes.txt"));
    // Opening for writing creates the file, empty; the one-byte minimum for copies does not hold
    // for a file opened in place.
    QFile(local).open(QIODevice::WriteOnly);
    // The folder sub doesn't exist, so the system itself could not follow this path; it has to be
    // shortened as text before the file is looked for.
    open(runtime.path() + QStringLiteral("/./sub/../notes.txt"));
    EXPECT_EQ(opened(), QStringList{local});
    EXPECT_EQ(scripted.connects, 0);
}

// A quote in the path is escaped for the shell; the copy lies in a private folder under the
// runtime folder, named with a UUID and the file's own name; two clicks make two copies, and a
// click on a copy opens it where it is.
TEST_F(AppModelReadingPaths, ARemoteFileIsCopiedPrivatelyOncePerClick) {
    // 207 bytes with two control characters: they would suffer from being treated as text, and
    // their base64 runs over several lines.
    const QByteArray bytes = QByteArray(200, 'x') + "\x01\x02 tail";
    serve(bytes, bytes.size());
    const QString remote = QStringLiteral("/tmp/it's here.txt");
    open(remote);
    open(remote);
    ASSERT_EQ(opened().size(), 2);
    EXPECT_NE(opened()[0], opened()[1]);
    // Inside single quotes a quote is written as '\'': close, an escaped quote, open again. The -f
    // test comes before any reading, and each click asks anew.
    EXPECT_EQ(scripted.sent(QStringLiteral("[ -f '/tmp/it'\\''s here.txt' ] && wc -c < "
                                           "'/tmp/it'\\''s here.txt' 2>/dev/null")),
              2);
    EXPECT_EQ(scripted.sent(QStringLiteral("[ -f '/tmp/it'\\''s here.txt' ] && base64 < ")), 2);
    for (const QString& copy : opened()) {
        const QFileInfo info(copy);
        EXPECT_TRUE(info.fileName().endsWith(QStringLiteral("-it's here.txt")));
        // A UUID without braces has 36 characters; the dash after it and the file's own name make
        // up the rest.
        EXPECT_FALSE(QUuid::fromString(info.fileName().left(36)).isNull());
        EXPECT_TRUE(info.path().startsWith(runtime.path() + QStringLiteral("/Pelicarte-open-")));
        // Qt reports the owner's rights a second time as those of the current user, so these four
        // flags amount to mode 0600.
        EXPECT_EQ(info.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }
    // Mode 0700: the owner needs the execute right to enter the folder, and nobody else can list
    // the copies.
    EXPECT_EQ(QFileInfo(QFileInfo(opened()[0]).path()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    const int connects = scripted.connects;
    // The path now names a local copy while the session belongs to a remote server; the copy must
    // be known as such, or it would be looked for on that server.
    open(opened()[0]);
    EXPECT_EQ(opened().last(), opened()[0]);
    EXPECT_EQ(scripted.connects, connects);
}

TEST_F(AppModelReadingPaths, OnlyFilesOfOneByteTo25MiBAreCopied) {
    struct Case {
        qint64 reported;
        bool copied;
    };
    // 26'214'400 is 25 times 1024 times 1024 and is still allowed; one byte more is refused, and
    // so is an empty file.
    for (const Case c : {Case{26'214'400, true}, Case{26'214'401, false}, Case{0, false}}) {
        launches->launched.clear();
        // The server always sends four bytes, even when it claims 25 MiB, so the limit is decided
        // by the reported size.
        serve("data", c.reported);
        // The sent commands add up over the cases, so each one is measured as a difference.
        const qsizetype asked = scripted.sent(QStringLiteral("base64 <"));
        open(QStringLiteral("/srv/out.bin"));
        EXPECT_EQ(opened().size(), c.copied ? 1 : 0) << c.reported;
        // A file that is refused must not be transferred first, so no base64 command goes out for
        // it.
        EXPECT_EQ(scripted.sent(QStringLiteral("base64 <")) - asked, c.copied ? 1 : 0);
    }
}

// ---- The Report button ----

TEST_F(AppModelReadingState, AReportIsRecordedOnceAndAFailureSaysWhy) {
    // A report reads the filtered transcript for its analysis and the unfiltered one for the raw
    // text, so both commands need an entry.
    answer({{claudeRead(std::nullopt, true, std::nullopt), withStat("1:1", twoMessages)},
            {claudeRead(std::nullopt, false, std::nullopt), withStat("1:1", twoMessages)}});
    EXPECT_TRUE(
        runTask(model->readingFetches().reportReadingMisrender(box.id, "work", std::nullopt)));
    // Nothing changed on the server since the first report, so the same finding isn't stored twice
    // and the answer is false.
    EXPECT_FALSE(
        runTask(model->readingFetches().reportReadingMisrender(box.id, "work", std::nullopt)));
    ASSERT_EQ(samples().size(), 1);

    // Returns the sentence a failed report would show. The fallback text makes a report that
    // unexpectedly succeeds fail the comparison.
    const auto sentence = [&](const QUuid& server) -> QString {
        try {
            runTask(model->readingFetches().reportReadingMisrender(server, "work", std::nullopt));
        } catch (const ReadingReportError& error) {
            return error.sentence();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(sentence(QUuid::createUuid()), "This server is no longer configured.");
    // A read that fails is no empty transcript: nothing is captured.
    scripted.reply = [](const QString& command) {
        return command.contains(conversation)
                   ? ScriptedReply::error(SSHError::other("connection refused"))
                   : ScriptedReply::text({});
    };
    EXPECT_EQ(sentence(box.id), "The server is up but isn't accepting SSH connections.");
    // The login fails before any command is sent, so this sentence replaces the one the failing
    // reply above would give.
    scripted.connectFailure =
        std::make_exception_ptr(SSHError::authenticationFailed("Permission denied"));
    EXPECT_EQ(sentence(box.id), "The server didn't accept the login.");
    // Still the sample from the first report; none of the failed ones added to it.
    EXPECT_EQ(samples().size(), 1);
}

TEST_F(AppModelReadingState, ACancelledReportWritesNothing) {
    answer({{claudeRead(std::nullopt, true, std::nullopt), withStat("1:1", twoMessages)}});
    CancellationToken cancellation;
    // Cancels when a command reaches the server, so the report is interrupted in the middle of its
    // work and not before it starts.
    scripted.hold = [&](const QString&) {
        cancellation.cancel();
        return false;
    };
    // The cancellation must reach the caller as itself and not be turned into a ReadingReportError
    // with a sentence to show.
    EXPECT_THROW(
        runTask(model->readingFetches().reportReadingMisrender(
            box.id, "work", std::nullopt, AppModelTaskScope().withCancellation(cancellation))),
        CancellationError);
    EXPECT_TRUE(samples().isEmpty());
}

} // namespace app_model_reading_state_test
