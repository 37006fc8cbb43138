/*
 * Exercises the responder that answers request files in a folder with result files. Most tests
 * write a request, call drain() for one poll and read the answer straight away; the last one
 * starts the responder and waits for its own polling. The responder reaches the model through a
 * source that can report none attached, and its switches live in the fixture's defaults, so a test
 * can change both between two requests. The answers are checked together with their effects on the
 * model, the focused terminal and the folder.
 */
#include "PelicarteKit/remoterequests/views/RemoteControlResponder.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/model/SessionEntries.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include <QFile>

#include "PelicarteCore/services/RemoteControlProtocol.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace remote_control_responder_test {

// Put into the environment for the responder and into each request that names no secret of its
// own, so both sides agree unless a test wants otherwise.
const QString secret = QStringLiteral("rc-test-secret");
// The whole refusal for requests that need input while that setting is off. The tests compare it
// word for word.
const QString inputOff =
    QStringLiteral("remote-control input is turned off; enable it on the test computer with "
                   "`pelicarte.remoteControlInputEnabled=true` under [General] in "
                   "~/.config/Pelicarte/Pelicarte.conf");

// A responder over a real "remotecontrol" folder of the fixture's data home, answering for a
// model with two servers: "First box" (dup, sock on socket kc, plain) and "Second" (dup).
class RemoteControlResponderTest : public ::testing::Test {
protected:
    // The environment, servers, sessions and input setting are in place before the responder is
    // made. Over both servers the sessions count 0 dup, 1 sock, 2 plain, 3 dup, which are the
    // indexes used below. The responder is not started, so nothing is polled until a test calls
    // drain().
    RemoteControlResponderTest() {
        qputenv("PELICARTE_REMOTECTRL_SECRET", secret.toUtf8());
        fixture.make();
        saveServers(fixture.savedServersService(), {first, second});
        pelicarte::testing::listSessions(
            fixture.sessionDirectoryService(),
            {{first.id, {listed("dup"), listed("sock", QString("kc")), listed("plain")}},
             {second.id, {listed("dup")}}});
        setInput(true);
        responder = RemoteControlResponder::make(0.6, source, *fixture.standardDefaults());
    }
    // The environment belongs to the whole process, so the secret is removed for the tests that
    // follow.
    ~RemoteControlResponderTest() override { qunsetenv("PELICARTE_REMOTECTRL_SECRET"); }

    // The fixture's services while the test says a model is attached.
    class FixtureServices final : public RemoteControlResponder::ServicesSource {
    public:
        // Keeps only a reference, so it may be built while the test object is still being
        // constructed. It must not be asked for services after the test is gone.
        explicit FixtureServices(const RemoteControlResponderTest& test) : m_test(test) {}
        std::optional<RemoteControlResponder::Services> services() const override {
            // Looked up at each call, so a test can detach and attach the model between two
            // requests with the same responder.
            if (!m_test.attached)
                return std::nullopt;
            return m_test.services();
        }

    private:
        const RemoteControlResponderTest& m_test;
    };

    // Bundles the fixture's own services, so what a request changes can be checked through the
    // fixture afterwards.
    RemoteControlResponder::Services services() const {
        return {fixture.remoteControl(), fixture.readingViewRecordsService(),
                fixture.sessionViewing(), fixture.sessionViewingAsking()};
    }
    QString folder() const { return fixture.dataHome() + "/Pelicarte/remotecontrol"; }
    // Writes to the same defaults the responder was given, so no new responder is needed for the
    // change to count.
    void setInput(bool on) {
        fixture.standardDefaults()->set(RemoteControlProtocol::inputEnabledKey, on);
    }
    // Names the file after the request's id unless fileId is given. The two can thus differ, to
    // show which one the answer follows.
    void put(const RemoteControlRequest& request, const QString& fileId = {}) {
        const QString name =
            RemoteControlProtocol::requestFileName(fileId.isEmpty() ? request.id : fileId);
        FileExchangeFolder(folder()).write(name, RemoteControlProtocol::encode(request));
    }
    // Gives nothing when there is no result file. Reading leaves the file in place, so a result
    // can be looked at more than once.
    std::optional<RemoteControlResult> resultFor(const QString& id) {
        const auto bytes =
            FileExchangeFolder(folder()).read(RemoteControlProtocol::resultFileName(id));
        if (!bytes)
            return std::nullopt;
        return RemoteControlProtocol::decodeResult(*bytes);
    }
    // Puts the request, polls once and returns its answer.
    std::optional<RemoteControlResult> ask(RemoteControlRequest request) {
        // A new id per call (R1, R2 and so on) keeps the answer to an earlier request from being
        // taken for this one.
        request.id = QStringLiteral("R%1").arg(++m_asked);
        // Only an empty secret is filled in, so a test can send a wrong one.
        if (request.secret.isEmpty())
            request.secret = secret;
        put(request);
        // One poll handles the request and writes its result before returning, so no waiting is
        // needed.
        responder->drain();
        return resultFor(request.id);
    }
    static RemoteControlRequest of(RemoteControlCommand command) {
        RemoteControlRequest request;
        request.command = command;
        return request;
    }
    static RemoteControlRequest open(std::optional<qint64> index, std::optional<QString> session,
                                     std::optional<QString> server = {},
                                     std::optional<QString> socket = {}) {
        RemoteControlRequest request = of(RemoteControlCommand::openSession);
        request.index = index;
        request.session = std::move(session);
        request.server = std::move(server);
        request.socket = std::move(socket);
        return request;
    }
    // Turns a refusal into its text, or "?" if it carries none, so that a check fits on one line.
    QString error(const RemoteControlRequest& request) {
        const auto result = ask(request);
        return result && !result->ok ? result->error.value_or("?") : QStringLiteral("(ok)");
    }
    // Makes the session the active terminal, without a socket. The bytes typed go to the list if
    // one is passed, which must then outlive the registration; otherwise they are dropped.
    void focus(const Server& server, const QString& name, QByteArrayList* typed = nullptr) {
        fixture.sessionViewingService().registerActiveTerminal(server.id, name, std::nullopt,
                                                               [typed](const QByteArray& bytes) {
                                                                   if (typed)
                                                                       typed->append(bytes);
                                                               });
    }

    AppModelFixture fixture;
    const Server first = namedServer(QStringLiteral("First box"));
    const Server second = namedServer(QStringLiteral("Second"));
    bool attached = true;
    // The initialiser hands over this object before the constructor body has run, which works
    // because only the reference is stored.
    const std::shared_ptr<const FixtureServices> source = std::make_shared<FixtureServices>(*this);
    // Declared after the fixture and the source and therefore destroyed before them, as it uses
    // the fixture's defaults and services.
    std::unique_ptr<RemoteControlResponder> responder;

private:
    int m_asked = 0;
};

// A handed-over link brings the window forward even before the model is attached; anything but
// a "pelicarte-open" link is refused.
TEST_F(RemoteControlResponderTest, AHandedOverLinkIsCheckedAndNeedsNoModel) {
    // make() returns a pointer, and a null one must end the test before ask() dereferences it.
    ASSERT_TRUE(responder);
    // With typing off and no model, the accepted link at the end shows that neither is asked for.
    setInput(false);
    attached = false;
    RemoteControlRequest link = of(RemoteControlCommand::openLink);
    EXPECT_EQ(error(link), "open-link needs a pelicarte-open link");
    link.text = "https://example.com/notes.md";
    EXPECT_EQ(error(link), "open-link needs a pelicarte-open link");
    link.text = "pelicarte-open://open/srv/notes.md";
    EXPECT_EQ(error(link), "(ok)");
}

// A second start with no main window to bring forward is told so, and takes over.
TEST_F(RemoteControlResponderTest, ASecondStartWithNoMainWindowIsRefused) {
    ASSERT_TRUE(responder);
    setInput(false);
    attached = false;
    // Input is off and no model is attached, yet the answer names the missing window, so neither
    // of those checks comes first for this command.
    EXPECT_EQ(error(of(RemoteControlCommand::bringForward)), "no main window is open");
}

// The checks run in a fixed order: surface on, secret right, input allowed, model attached, and
// only then the content of the request. Each step breaks two of them at once where it can, so the
// message tells which comes first.
TEST_F(RemoteControlResponderTest, ChecksComeBeforeTheModelAndSettingsCountPerRequest) {
    ASSERT_TRUE(responder);
    setInput(false);
    // Asking for the state only reads, so it is answered while input is off; opening a session is
    // not.
    const auto state = ask(of(RemoteControlCommand::state));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->ok);
    EXPECT_EQ(error(open(1, {})), inputOff);
    attached = false;
    // Input is off and the model is gone, and the input message wins. Once input is on, the
    // missing model is reported, before the text that this request also lacks.
    EXPECT_EQ(error(of(RemoteControlCommand::type)), inputOff);
    setInput(true);
    EXPECT_EQ(error(of(RemoteControlCommand::type)), "app is not ready yet (no model attached)");
    attached = true;

    RemoteControlRequest wrong = of(RemoteControlCommand::state);
    wrong.secret = "other";
    EXPECT_EQ(error(wrong), "wrong secret");
    // The secret is still wrong in the next request, but a surface that is off is reported first.
    fixture.standardDefaults()->set(RemoteControlProtocol::enabledKey, false);
    EXPECT_EQ(error(wrong), "remote-control surface is turned off");
    EXPECT_EQ(error(of(RemoteControlCommand::state)), "remote-control surface is turned off");
}

TEST_F(RemoteControlResponderTest, OpensByIndexOrNameAndExplainsMisses) {
    // An empty session name counts as none given, so the index decides. In the next line a real
    // name beats the index: 1 would be sock, but plain is opened.
    EXPECT_EQ(ask(open(1, QString()))->selectedSession, "sock");
    EXPECT_EQ(ask(open(1, QString("plain")))->selectedSession, "plain");
    EXPECT_EQ(ask(open(std::nullopt, QString("dup"), QString("Second")))->selectedSession, "dup");
    // Both servers have a dup, so the session name alone would not show that the server was
    // respected.
    EXPECT_EQ(fixture.remoteControl().remoteControlSelectIntent().get()->serverId, second.id);
    // Four sessions allow 0 to 3, so -1 and 4 lie just outside.
    EXPECT_EQ(error(open(-1, {})), "index -1 out of range (have 4 sessions)");
    EXPECT_EQ(error(open(4, {})), "index 4 out of range (have 4 sessions)");
    EXPECT_EQ(error(open({}, {})), "open-session needs an index or a session name");
    // An absent filter is reported as "any", while one that was sent is repeated as it came, even
    // if empty.
    EXPECT_EQ(error(open({}, QString("zzz"))),
              "no session named zzz matched (server: any, socket: any)");
    EXPECT_EQ(error(open({}, QString("zzz"), QString(""), QString("kc"))),
              "no session named zzz matched (server: , socket: kc)");
}

TEST_F(RemoteControlResponderTest, ReadingModesAndTyping) {
    const auto readingWith = [](std::optional<QString> mode) {
        RemoteControlRequest request = of(RemoteControlCommand::reading);
        request.mode = std::move(mode);
        return request;
    };
    // Without a focused terminal there is nothing to switch, and the request is refused instead of
    // being kept for later.
    EXPECT_EQ(error(readingWith({})), "no session is focused; open one first");
    RemoteControlRequest typeText = of(RemoteControlCommand::type);
    // Empty text still counts as text: the refusal is about the missing terminal, not about the
    // text.
    typeText.text = "";
    EXPECT_EQ(error(typeText), "no terminal is focused; open a session first");

    QByteArrayList typed;
    focus(first, "plain", &typed);
    // The order matters, as each row starts from the state the one before left. The absent mode
    // turns the view on and the empty one turns it off again, as a toggle does; the words are
    // matched in any case, so "On" keeps it on after "TOGGLE".
    const struct {
        std::optional<QString> mode;
        bool on;
    } modes[] = {{std::nullopt, true}, {"", false}, {"TOGGLE", true}, {"On", true}, {"off", false}};
    for (const auto& [mode, on] : modes)
        EXPECT_EQ(ask(readingWith(mode))->readingOn, on) << mode.value_or("(absent)").toStdString();
    EXPECT_EQ(error(readingWith("yes")), "reading mode must be on, off, or toggle (got yes)");

    // The empty text is delivered as an empty write, whereas a request with no text at all is
    // refused and adds nothing to the list.
    EXPECT_TRUE(ask(typeText)->ok);
    typeText.text = "echo hi";
    EXPECT_TRUE(ask(typeText)->ok);
    EXPECT_EQ(error(of(RemoteControlCommand::type)), "type needs text");
    EXPECT_EQ(typed, QByteArrayList({"", "echo hi"}));
}

TEST_F(RemoteControlResponderTest, StateListsSessionsAndTheFocusedReadingView) {
    const auto state = ask(of(RemoteControlCommand::state));
    ASSERT_TRUE(state && state->sessions);
    ASSERT_EQ(state->sessions->size(), 4);
    // The index runs across both servers, and the server is given as its id in capitals without
    // braces. The title equals the session name here.
    EXPECT_EQ(state->sessions->at(1),
              (RemoteControlSessionEntry{1, "sock", "sock",
                                         first.id.toString(QUuid::WithoutBraces).toUpper(), "kc"}));
    EXPECT_EQ(state->sessions->at(3).server, second.id.toString(QUuid::WithoutBraces).toUpper());
    // With nothing focused these members are absent, not false or zero, so a reader can tell "no
    // terminal" from "reading is off".
    EXPECT_FALSE(state->selectedSession || state->readingOn || state->readingContent ||
                 state->readingRenderTick);

    focus(first, "plain");
    const auto focused = ask(of(RemoteControlCommand::state));
    EXPECT_EQ(focused->selectedSession, "plain");
    // Focus alone makes the basic reading members present with their resting values. The details
    // of a rendering stay absent until a refresh has been recorded.
    EXPECT_EQ(focused->readingOn, false);
    EXPECT_EQ(focused->readingContent, "none");
    EXPECT_EQ(focused->readingRenderTick, 0);
    EXPECT_FALSE(focused->readingMessageCount || focused->readingHasRendered ||
                 focused->readingLastTickMs);

    // The four values come back as content, message count, transcript records and the stale-good
    // flag. The refresh also raises the render tick from 0 to 1 and stamps it with the fixture's
    // clock.
    fixture.readingViewRecordsService().recordReadingOverlayRefresh(first.id, "plain", std::nullopt,
                                                                    {"conversation", 5, 9, true});
    const auto summarised = ask(of(RemoteControlCommand::state));
    EXPECT_EQ(summarised->readingContent, "conversation");
    EXPECT_EQ(summarised->readingMessageCount, 5);
    EXPECT_EQ(summarised->readingTranscriptRecords, 9);
    EXPECT_EQ(summarised->readingStaleGood, true);
    EXPECT_EQ(summarised->readingRenderTick, 1);
    EXPECT_EQ(summarised->readingHasRendered, true);
    EXPECT_EQ(summarised->readingLastTickMs, fixture.now.toMSecsSinceEpoch());

    // Sessions of servers that are no longer saved are not listed. The list is then empty but
    // present, and the encoded form keeps it as an empty array.
    saveServers(fixture.savedServersService(), {});
    const auto empty = ask(of(RemoteControlCommand::state));
    EXPECT_EQ(empty->sessions, QList<RemoteControlSessionEntry>());
    EXPECT_EQ(RemoteControlProtocol::encode(RemoteControlResponder::stateResult("E", services()))
                  .contains("\"sessions\":[]"),
              true);
}

// One poll has to deal with the whole folder: good requests are answered, unusable ones are
// removed without an answer, and files that are not requests stay.
TEST_F(RemoteControlResponderTest, FilesAreAnsweredByTheirIdMemberOrDropped) {
    RemoteControlRequest state = of(RemoteControlCommand::state);
    state.secret = secret;
    state.id = "MEMBER";
    // The file is named after FILE but its id member says MEMBER, and the answer follows the
    // member.
    put(state, "FILE");
    RemoteControlRequest another = state;
    another.id = "SECOND";
    put(another);
    // A result left under the same id must be replaced, or the asker would read the old one.
    FileExchangeFolder(folder()).write(RemoteControlProtocol::resultFileName("MEMBER"), "stale");
    // The command is unknown, so the request cannot be decoded into one and goes without an
    // answer, although it carries an id.
    FileExchangeFolder(folder()).write("rc-req-bad.json", R"({"id":"X","secret":"s",
                                                              "command":"shutdown"})");
    RemoteControlRequest climbing = state;
    // The id would become part of the result's file name, and this one contains a path. The
    // request is dropped and leaves no result in the folder.
    climbing.id = "../up";
    put(climbing, "up");
    // Starts like a request but does not end in .json, so it must be neither read nor deleted.
    FileExchangeFolder(folder()).write("rc-req-kept.json.bak", "{}");
    responder->drain();
    EXPECT_TRUE(resultFor("MEMBER") && resultFor("MEMBER")->ok);
    EXPECT_TRUE(resultFor("SECOND") && resultFor("SECOND")->ok);
    // The full listing proves two things at once: no request file is left, and no result exists
    // beyond the two expected.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              QStringList({"rc-req-kept.json.bak", "rc-res-MEMBER.json", "rc-res-SECOND.json"}));
}

// The surface off at start: no heartbeat and no polling for the whole run.
TEST_F(RemoteControlResponderTest, StartsOnlyWithTheSurfaceOnAndResumesInARemadeFolder) {
    fixture.standardDefaults()->set(RemoteControlProtocol::enabledKey, false);
    responder->start();
    EXPECT_FALSE(responder->isRunning());
    // The setting is looked at when start() is called, so turning it on later does not set this
    // responder going.
    fixture.standardDefaults()->set(RemoteControlProtocol::enabledKey, true);
    EXPECT_FALSE(responder->isRunning());
    EXPECT_FALSE(QFile::exists(folder() + "/app-heartbeat"));

    // The responder from the fixture is not running, so what appears in the folder from here on
    // comes from this one.
    auto running = RemoteControlResponder::make(0.05, source, *fixture.standardDefaults());
    running->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder() + "/app-heartbeat"); }));
    // The folder disappears while the responder is running. The wait keeps the event loop turning,
    // so its timers can fire in the meantime.
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    QTest::qWait(200);
    RemoteControlRequest state = of(RemoteControlCommand::state);
    state.secret = secret;
    state.id = "AGAIN";
    // Nothing starts the responder again, so an answer and a new heartbeat show that it carries on
    // by itself once the folder is back.
    put(state);
    EXPECT_TRUE(QTest::qWaitFor([&] { return resultFor("AGAIN").has_value(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder() + "/app-heartbeat"); }, 5000));
}

} // namespace remote_control_responder_test
