/*
 * Exercises the upkeep that pushes shown names into agents, lets the gateway name and file
 * sessions, and categorises whole workspaces. A test sets the scene with add() and addWorkspace(),
 * queues gateway answers in the order the questions will come, runs a job to its end and reads the
 * text typed, the questions asked and where the sessions are filed. Pauses return at once and ssh
 * is scripted, but delayed gateway answers take real time, which timers use to change the model
 * while a question is out. Both switches start off, so a test turns on what it needs.
 */
#include "../model/PublicationRecorder.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"

#include "fakes/FakeAIGateway.h"
#include "support/WaitUntil.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using pelicarte::fakes::FakeAIGateway;

namespace session_upkeep_test {

// clear = false makes an answer that names a workspace but must not move the session.
QString filingReply(const QString& workspace, bool clear = true) {
    return QJsonDocument(QJsonObject{{"workspace", workspace}, {"clear", clear}, {"reason", "r"}})
        .toJson(QJsonDocument::Compact);
}

QString namingReply(const QString& name, bool clear = true) {
    return QJsonDocument(QJsonObject{{"name", name}, {"clear", clear}, {"reason", "r"}})
        .toJson(QJsonDocument::Compact);
}

FakeAIGateway::Answer answer(const QString& text) {
    return {FakeAIGateway::textReply(text)};
}

// An activity text of exactly n characters once trimmed, each one distinct per seed.
QString activity(int n, const QString& seed = QStringLiteral("a")) {
    // The blanks are outside the count: activity(39) is 45 characters raw and 39 trimmed, one
    // short of the 40 that earn a question.
    return QStringLiteral("  \n") + (seed + QString(n, u'x')).left(n) + QStringLiteral("\n\t ");
}

class SessionUpkeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.install(fixture);
        // Every pane shows a ready agent, so the rename's look at the prompt lets it through.
        scripted.reply = [](const QString& command) {
            return ScriptedReply::text(command.contains("capture-pane")
                                           ? agentScreen("claude-ready-after-turn")
                                           : QString());
        };
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        // Keeps the length and returns at once, so a rename's pause costs the test no time.
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken) -> QCoro::Task<void> {
                slept.append(ns);
                co_return;
            });
        fixture.gateway.signIn();
        model = &fixture.make();
        upkeep = &model->sessionUpkeepService();
        saveServers(model->savedServersService(), {box});
        // Off until a test asks for them, so that nothing is named or filed while it is still
        // adding sessions.
        model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                             false);
        model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, false);
    }

    // Designated initialisers must follow the order of declaration, so moving a field here breaks
    // the calls of add() that name several.
    struct Session {
        QString name;
        QString agent = QStringLiteral("claude");
        // nullopt leaves the session without a sampled state, as before its first sampling.
        std::optional<AwaitingState> state = AwaitingState::agentReady;
        // The assistant label the lists show, and the agent's own title.
        std::optional<QString> shownAs = {};
        std::optional<QString> agentTitle = {};
        QString tail = {};
        Socket socket = {};
    };
    // The sampled screen the upkeep reads.
    void noteTail(const SessionStateKey& key, const QString& text) {
        model->statusSamplingService().noteScrollbackTail(key, text);
    }
    // The registry's label of a session, the server's other labels kept.
    void label(const QString& name, const QString& shownAs) {
        SessionDirectory& directory = model->sessionDirectoryService();
        QHash<QString, QString> labels = directory.sessionLabelsByServerId().get().value(box.id);
        labels.insert(name, shownAs);
        directory.noteSessionLabels(box.id, labels);
    }
    SessionStateKey add(const Session& s) {
        TmuxSession session = listed(s.name, s.socket);
        session.currentCommand = s.agent;
        SessionDirectory& directory = model->sessionDirectoryService();
        // noteListing() is handed the whole roster, so the sessions added before go in again with
        // the new one.
        QList<TmuxSession> roster = directory.sessionsByServerId().get().value(box.id);
        roster.append(session);
        directory.noteListing(box.id, roster);
        const SessionStateKey key{box.id, s.name, s.socket};
        if (s.state)
            pelicarte::testing::SampledValues(model->statusSamplingService())
                .changeStates([&](auto& states) { states.insert(key, *s.state); });
        if (s.shownAs)
            label(s.name, *s.shownAs);
        if (s.agentTitle)
            model->sessionTitlesService().recordLiveSessionTitle(box.id, s.name, s.socket,
                                                                 *s.agentTitle);
        // The name at the start keeps the default screens of different sessions apart and lets a
        // test find the question about one of them. The text is the agent's busy screen whatever
        // s.state says; the two are set independently.
        noteTail(key, s.tail.isEmpty()
                          ? s.name + QStringLiteral(": ") + agentScreen(s.agent + "-busy", false)
                          : s.tail);
        return key;
    }

    // What the renames typed, in order: each pasted buffer's text.
    QStringList typed() const {
        // The renames send their text as base64 inside single quotes. Base64 has no quote
        // character, so the capture takes it whole, and commands of another kind, such as the
        // Enter, do not match.
        static const QRegularExpression load(QStringLiteral("^printf '%s' '([^']*)' \\| base64"));
        QStringList texts;
        for (const QString& command : scripted.commands)
            if (const QRegularExpressionMatch m = load.match(command); m.hasMatch())
                texts.append(QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1())));
        return texts;
    }
    // One entry per request in order of arrival; a request without the field gives an empty
    // string, so the size still equals the number of requests.
    QStringList asked(const QString& field = QStringLiteral("user_content")) const {
        QStringList values;
        for (const auto& request : gateway.requests())
            values.append(QJsonDocument::fromJson(request.body).object().value(field).toString());
        return values;
    }
    qsizetype namingQuestions() const {
        return asked(QStringLiteral("system_prompt")).filter("You name a terminal").size();
    }
    QUuid addWorkspace(const QString& name, QList<WorkspaceItem> items = {}) {
        Workspace made = workspace(name, std::move(items));
        // Appended to the list as it stands now, so the order of the calls is the order in which
        // the questions offer the workspaces.
        QList<Workspace> list = model->workspaceList().workspaces().get();
        list.append(made);
        model->workspaceListService().replaceWorkspaces(list);
        return made.id;
    }
    // An unknown or deleted workspace gives an empty list, the same as an empty one.
    QStringList filedIn(const QUuid& workspaceId) const {
        QStringList names;
        for (const Workspace& w : model->workspaceList().workspaces().get())
            if (w.id == workspaceId)
                for (const WorkspaceItem& i : w.items)
                    names.append(i.tmuxSessionName);
        return names;
    }

    FakeAIGateway gateway;
    AppModelFixture fixture;
    ScriptedServer scripted;
    AppModel* model = nullptr;
    SessionUpkeep* upkeep = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    QList<quint64> slept;
};

// ---- Derived names ----

TEST_F(SessionUpkeepTest, ShownNamesReachReadyAgentsOnceInEachAgentsManner) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);
    // "Claude Code" is a generic title, so it does not stand in the way of the shown name.
    add({.name = "c", .shownAs = "Parser fixes", .agentTitle = "Claude Code"});
    add({.name = "x", .agent = "codex", .shownAs = "Codex work"});
    // None of these is typed into.
    add({.name = "own", .shownAs = "Shown", .agentTitle = "Agent's own title"});
    // plain and generic have no shown name to deliver.
    add({.name = "plain"});
    add({.name = "generic", .agentTitle = "claude code"});
    // A state other than ready, or none sampled, holds the name back.
    add({.name = "busy", .state = AwaitingState::agentBusy, .shownAs = "Busy one"});
    add({.name = "asks", .state = AwaitingState::agentAwaitingDecision, .shownAs = "Asks"});
    add({.name = "gone", .state = AwaitingState::shellAfterAgent, .shownAs = "Gone"});
    add({.name = "unsampled", .state = std::nullopt, .shownAs = "Unsampled"});
    // Ready and labelled, but these agents are not sent a rename.
    add({.name = "g", .agent = "gemini", .shownAs = "Gemini work"});
    add({.name = "q", .agent = "qwen", .shownAs = "Qwen work"});
    add({.name = "k", .agent = "grok", .shownAs = "Grok work"});
    // Left alone because name and socket together mark it as the assistant's session.
    add({.name = "Do Something For Me", .shownAs = "Assistant", .socket = "kc"});

    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    // Claude takes command and name in one paste; Codex takes /rename, a pause of 600 ms and then
    // the name. That makes three pastes, three Enters and one pause.
    EXPECT_EQ(typed(), QStringList({"/rename Parser fixes", "/rename", "Codex work"}));
    EXPECT_EQ(slept, QList<quint64>({600'000'000}));
    EXPECT_EQ(scripted.sent("load-buffer -b 'pelicarte-autoname-c' -"), 1);
    EXPECT_EQ(scripted.sent("load-buffer -b 'pelicarte-autoname-cmd-x' -"), 1);
    EXPECT_EQ(scripted.sent("load-buffer -b 'pelicarte-autoname-arg-x' -"), 1);
    EXPECT_EQ(scripted.sent(" Enter"), 3);

    const qsizetype commands = scripted.commands.size();
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    EXPECT_EQ(scripted.commands.size(), commands) << "a second sweep sends nothing";

    // A new shown name goes again; the assistant's session on another socket is any session.
    label("c", "Parser fixes, part 2");
    add({.name = "Do Something For Me", .shownAs = "Helper", .socket = "other"});
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    EXPECT_EQ(typed().mid(3), QStringList({"/rename Parser fixes, part 2", "/rename Helper"}));

    // Off, nothing runs at all.
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                         false);
    label("c", "Third");
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    EXPECT_EQ(typed().size(), 5);
}

TEST_F(SessionUpkeepTest, AFailedRenameIsTriedAgainAndAReturningSessionGetsItsNameAgain) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);
    add({.name = "c", .shownAs = "Parser fixes"});
    // The failure must not be remembered as a delivery, or the next run would skip the session.
    scripted.connectFailure = std::make_exception_ptr(SSHError::other("refused"));
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    EXPECT_EQ(scripted.connects, 1);
    EXPECT_TRUE(typed().isEmpty());

    scripted.connectFailure = nullptr;
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    EXPECT_EQ(typed(), QStringList{"/rename Parser fixes"});

    // Gone from one listing, back in the next: delivered again.
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed("other")}}});
    // This run meets a list without c, which ends the memory of the name delivered to it.
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {});
    add({.name = "c", .shownAs = "Parser fixes"});
    runTask(upkeep->reconcileDerivedSessionNames(box.id));
    EXPECT_EQ(typed().size(), 2);
}

// ---- The organizer ----

TEST_F(SessionUpkeepTest, TheOrganizerNamesTwoSessionsARunAndNeverAsksTwiceAboutOneScreen) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);
    for (const char* name : {"s1", "s2", "s3", "s4"})
        add({.name = name, .agentTitle = "Claude Code"});
    // The first answer is wrapped in a code fence, and its name carries the command, quotes and
    // extra spaces: /rename "Parser   cleanup" comes out as Parser cleanup. The second is not
    // clear, the third is usable and the fourth is a server error.
    gateway.script({answer("```json\n" + namingReply("/rename \"Parser   cleanup\"") + "\n```"),
                    answer(namingReply("Anything", false)),
                    answer(namingReply("Docs - tidy")),
                    {{500, {}, "down"}}});

    runTask(upkeep->runSessionOrganizer(box.id));
    // Two questions are the limit of a run, whatever the answers are worth.
    EXPECT_EQ(gateway.requests().size(), 2);
    EXPECT_EQ(typed(), QStringList{"/rename Parser cleanup"}) << "the sanitised name, once";
    runTask(upkeep->runSessionOrganizer(box.id));
    EXPECT_EQ(gateway.requests().size(), 4) << "the third and fourth sessions in a later run";
    EXPECT_EQ(typed(), QStringList({"/rename Parser cleanup", "/rename Docs - tidy"}));

    // Nothing left: named sessions never again, the others not on an unchanged screen.
    for (int sweep = 0; sweep < 3; ++sweep)
        runTask(upkeep->runSessionOrganizer(box.id));
    // s2 got an unclear answer and s4 an error; both screens count as asked until they change.
    EXPECT_EQ(gateway.requests().size(), 4);

    // A changed screen is asked about again; a session left the ready state is not typed into.
    gateway.script({answer(namingReply("Late name"))});
    noteTail({box.id, "s2", std::nullopt}, activity(60, "changed"));
    // Fires once the event loop turns, when the question is already out, so the state has to be
    // read again after the answer and before typing.
    QTimer::singleShot(0, model, [this] {
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .changeStates([&](auto& states) {
                states.insert({box.id, "s2", std::nullopt}, AwaitingState::agentBusy);
            });
    });
    runTask(upkeep->runSessionOrganizer(box.id));
    EXPECT_EQ(gateway.requests().size(), 5);
    EXPECT_EQ(typed().size(), 2);
}

TEST_F(SessionUpkeepTest, TheOrganizerAsksOnlyAboutSessionsItMayNameOrFile) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);
    model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, true);
    // The workspace named Default is the catch-all: sessions in it may be filed elsewhere, but it
    // is not a target itself.
    const QUuid catchAll = addWorkspace("Default");
    for (const char* name : {"thin", "named", "gemini", "Do Something For Me"})
        model->workspaceListService().addItem(
            item(box.id, name, name[0] == 'D' ? Socket("kc") : Socket()), catchAll);
    add({.name = "thin", .agentTitle = "Claude Code", .tail = activity(39)});
    add({.name = "named", .shownAs = "Already named"});
    add({.name = "gemini", .agent = "gemini", .agentTitle = "Gemini"});
    add({.name = "Do Something For Me", .agentTitle = "Claude Code", .socket = "kc"});
    runTask(upkeep->runSessionOrganizer(box.id));
    EXPECT_EQ(gateway.requests().size(), 0) << "only \"Default\" exists: nothing to file into";

    // Not filed in a workspace, so it can be named but has nothing to be filed from; switching
    // naming off leaves no question to ask.
    const SessionStateKey enough =
        add({.name = "enough", .agentTitle = "Claude Code", .tail = activity(40)});
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                         false);
    runTask(upkeep->runSessionOrganizer(box.id));
    EXPECT_EQ(gateway.requests().size(), 0) << "naming off";

    // Signed out, or with an empty key: no call at all.
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);
    for (const std::optional<QString>& key : {std::optional<QString>(), std::optional(QString())}) {
        if (key)
            fixture.gateway.signIn(*key);
        else
            fixture.gateway.signOut();
        runTask(upkeep->runSessionOrganizer(box.id));
    }
    EXPECT_EQ(gateway.requests().size(), 0);
    fixture.gateway.signIn();
    runTask(upkeep->runSessionOrganizer(box.id));
    ASSERT_EQ(gateway.requests().size(), 1) << "40 characters are enough";
    EXPECT_TRUE(asked().first().endsWith(activity(40).trimmed()));
    EXPECT_EQ(asked("use_case"), QStringList{"standard"});
    const QJsonObject body = QJsonDocument::fromJson(gateway.requests().first().body).object();
    EXPECT_EQ(body.value("cost_tags").toObject().value("feature"), "pelicarte.organizing");
    // A fingerprint marks a screen as asked about. The sessions passed over have none, and the
    // signed-out runs left none for this one either, or it would not have been asked about now.
    EXPECT_EQ(upkeep->organizerNameFingerprints().keys(), QList{enough});
}

TEST_F(SessionUpkeepTest, TheOrganizerFilesOutOfTheCatchAllOnClearAnswersAndGivesUpAfterThree) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, true);
    const QUuid catchAll = addWorkspace("default");
    // The catch-all's name is matched without regard to case, so this one is kept out of the
    // offered list as well.
    addWorkspace("DEFAULT");
    const QUuid build = addWorkspace("Build");
    const QUuid docs = addWorkspace("Docs");
    const QUuid mine = addWorkspace("Mine");
    // Filing does not wait for a ready agent: the busy session is asked about like the others.
    for (const char* name : {"s1", "s2", "s3", "busy"}) {
        model->workspaceListService().addItem(item(box.id, name), catchAll);
        add({.name = name,
             .state = name == QLatin1String("busy") ? AwaitingState::agentBusy
                                                    : AwaitingState::agentReady});
    }
    model->workspaceListService().addItem(item(box.id, "s4"), mine);
    add({.name = "s4"});
    // In order of use: s1 goes to Build; s2 is unclear; s3 is held 300 ms and loses its target;
    // busy is sent to a catch-all, which was not offered; the last two go to s2 again and move
    // nothing.
    gateway.script({answer(filingReply("build")),
                    answer(filingReply("Docs", false)),
                    {FakeAIGateway::textReply(filingReply("Docs")), std::chrono::milliseconds(300)},
                    answer(filingReply("DEFAULT")),
                    answer(filingReply("Build", false)),
                    {{500, {}, "down"}}});

    runTask(upkeep->runSessionOrganizer(box.id));
    ASSERT_EQ(gateway.requests().size(), 2);
    EXPECT_TRUE(asked().first().startsWith("Existing workspaces:\n- Build\n- Docs\n- Mine\n\n"));
    EXPECT_EQ(filedIn(build), QStringList{"s1"}) << "moved to the workspace as the list spells it";

    // The target deleted while the question is out: no move.
    QTimer::singleShot(100, model, [&] { model->workspaceListService().deleteWorkspace(docs); });
    // The deletion at 100 ms lands inside the 300 ms wait for s3's answer, so the target has to be
    // looked up again when the answer comes.
    runTask(upkeep->runSessionOrganizer(box.id));
    EXPECT_EQ(gateway.requests().size(), 4) << "s2's screen is unchanged; s3 and busy are asked";
    EXPECT_EQ(filedIn(catchAll), QStringList({"s2", "s3", "busy"}));

    // Two more answers that move nothing, then s2 is given up on, however its screen changes.
    for (int round = 0; round < 3; ++round) {
        // A new digit makes a new screen, so the screen alone would allow three more questions.
        // With the unclear answer of the first run, rounds 0 and 1 make three, and round 2 asks
        // nothing: 4 + 2 = 6.
        noteTail({box.id, "s2", std::nullopt}, activity(80, QString::number(round)));
        runTask(upkeep->runSessionOrganizer(box.id));
    }
    EXPECT_EQ(gateway.requests().size(), 6);
    EXPECT_EQ(filedIn(catchAll), QStringList({"s2", "s3", "busy"}));
    EXPECT_EQ(filedIn(mine), QStringList{"s4"}) << "a workspace the user chose is left alone";
}

// ---- Following the sweeps ----

// A server's full sweep sets off both: the organizer names the session with a generic label, the
// reconciliation types the other's shown name.
TEST_F(SessionUpkeepTest, AFullSweepSetsOffTheOrganizerAndTheReconciliation) {
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);
    add({.name = "c", .shownAs = "Parser fixes", .agentTitle = "Claude Code"});
    add({.name = "s1", .agentTitle = "Claude Code"});
    gateway.script({answer(namingReply("Docs tidy"))});

    // Stands for the end of a real sweep. The signal starts both jobs without returning a task, so
    // the test has to wait for their results.
    Q_EMIT model->sessionDiscoveryService().serverSweptInFull(box.id);
    ASSERT_TRUE(waitUntil([&] { return typed().size() == 2; })) << typed().join(", ").toStdString();
    EXPECT_EQ(namingQuestions(), 1);
    // Compared as a set because the two jobs run on their own and either may type first.
    const QStringList texts = typed();
    EXPECT_EQ(QSet<QString>(texts.cbegin(), texts.cend()),
              (QSet<QString>{"/rename Parser fixes", "/rename Docs tidy"}));
}

// ---- Bulk categorising ----

TEST_F(SessionUpkeepTest, ABulkRunAsksAboutEachFiledSessionWithEnoughActivityOnce) {
    addWorkspace("Default");
    // 7010 characters, of which the last 6000 are sent: 5996 y and -END, so START- is cut off.
    const QString longText =
        QStringLiteral("START-") + QString(7000, u'y') + QStringLiteral("-END");
    // unsampled is filed but gets no add() below, so it has no screen text.
    const QUuid inbox =
        addWorkspace("Inbox", {item(box.id, "e40"), item(box.id, "e39"), item(box.id, "long"),
                               item(box.id, "moved"), item(box.id, "unsampled")});
    const QUuid docs = addWorkspace("Docs");
    const QUuid build = addWorkspace("Build");
    add({.name = "e40", .tail = activity(40)});
    add({.name = "e39", .tail = activity(39)});
    add({.name = "long", .state = AwaitingState::agentBusy, .tail = longText});
    add({.name = "moved"});
    // The first answer names the workspace e40 is already in, so it stays; the delay leaves time
    // for the timer below.
    gateway.script(
        {{FakeAIGateway::textReply(filingReply("Inbox")), std::chrono::milliseconds(300)},
         answer(filingReply("docs"))});
    // While the first question is out, the user moves a session away and asks again.
    bool runningMeanwhile = false;
    QTimer::singleShot(100, model, [&] {
        runningMeanwhile =
            model->workspaceList().bulkCategorizingWorkspaceIds().get() == QSet<QUuid>{inbox};
        // The run checks again where a session is filed before asking, so moved is skipped once it
        // has left the inbox.
        model->workspaceListService().moveItemAcrossWorkspaces(box.id, "moved", std::nullopt,
                                                               build);
        // Returns at once because this workspace is already being categorised; otherwise e40 and
        // long could be asked about twice.
        runTask(upkeep->autoCategorizeAllSessions(inbox));
    });
    runTask(upkeep->autoCategorizeAllSessions(inbox));

    ASSERT_EQ(gateway.requests().size(), 2) << "e40 and long; e39, moved and unsampled skipped";
    EXPECT_TRUE(runningMeanwhile);
    // Unlike Default, the workspace being worked through is offered, so an answer can leave a
    // session where it is.
    EXPECT_TRUE(asked().first().startsWith("Existing workspaces:\n- Inbox\n- Docs\n- Build\n\n"));
    EXPECT_TRUE(asked().last().endsWith(longText.right(6000)));
    EXPECT_FALSE(asked().last().contains("START"));
    // The answer said docs; the match ignores case.
    EXPECT_EQ(filedIn(docs), QStringList{"long"});
    EXPECT_EQ(filedIn(inbox), QStringList({"e40", "e39", "unsampled"}));
    EXPECT_TRUE(model->workspaceList().bulkCategorizingWorkspaceIds().get().isEmpty());
}

TEST_F(SessionUpkeepTest, ABulkRunEndsAfterAHundredCallsAndNeedsAKeyAndATarget) {
    QList<WorkspaceItem> items;
    // 0 to 100 are 101 sessions, one more than a run may ask about.
    for (int i = 0; i <= 100; ++i) {
        items.append(item(box.id, QString::number(i)));
        add({.name = QString::number(i)});
    }
    const QUuid busy = addWorkspace("default", items);
    runTask(upkeep->autoCategorizeAllSessions(busy));
    EXPECT_EQ(gateway.requests().size(), 0) << "only the catch-all: nothing to offer";

    const QUuid other = addWorkspace("Other");
    fixture.gateway.signIn(QString());
    runTask(upkeep->autoCategorizeAllSessions(busy));
    runTask(upkeep->autoCategorizeAllWorkspaces());
    EXPECT_EQ(gateway.requests().size(), 0) << "signed out";
    EXPECT_FALSE(model->workspaceList().isCategorizingAllWorkspaces().get());

    fixture.gateway.signIn();
    runTask(upkeep->autoCategorizeAllSessions(QUuid::createUuid()));
    runTask(upkeep->autoCategorizeAllSessions(other));
    EXPECT_EQ(gateway.requests().size(), 0) << "an unknown and an empty workspace";

    // Undecodable answers count too; the hundred-and-first session waits for the next run.
    runTask(upkeep->autoCategorizeAllSessions(busy));
    EXPECT_EQ(gateway.requests().size(), 100);
    // Finds the question by the name at the start of the default screen; session 100 is the last
    // in filing order.
    EXPECT_TRUE(asked().filter("activity:\n100: ").isEmpty());
    EXPECT_TRUE(model->workspaceList().bulkCategorizingWorkspaceIds().get().isEmpty());
    EXPECT_EQ(filedIn(busy).size(), 101);
}

TEST_F(SessionUpkeepTest, AnAllWorkspacesRunAsksAboutEachSessionOnce) {
    // twice is filed in both workspaces, so it would be met in both turns.
    const QUuid a = addWorkspace("A", {item(box.id, "a1"), item(box.id, "twice")});
    const QUuid b = addWorkspace("B", {item(box.id, "twice"), item(box.id, "b1")});
    addWorkspace("C");
    for (const char* name : {"a1", "twice", "b1"})
        add({.name = name});
    // a1 goes to B, twice stays on an unclear answer, and b1 goes to A.
    gateway.script({{FakeAIGateway::textReply(filingReply("b")), std::chrono::milliseconds(200)},
                    answer(filingReply("C", false)),
                    answer(filingReply("A"))});
    bool flagged = false;
    QTimer::singleShot(100, model, [&] {
        flagged = model->workspaceList().isCategorizingAllWorkspaces().get();
        runTask(upkeep->autoCategorizeAllWorkspaces());
    });
    runTask(upkeep->autoCategorizeAllWorkspaces());

    EXPECT_TRUE(flagged);
    ASSERT_EQ(gateway.requests().size(), 3) << "a1 and twice in A's turn, b1 in B's";
    // Moved sessions go to the end: A loses a1 and gains b1, B loses b1 and gains a1. a1 is in B
    // before B's turn and is still not asked about again.
    EXPECT_EQ(filedIn(a), QStringList({"twice", "b1"}));
    EXPECT_EQ(filedIn(b), QStringList({"twice", "a1"}));
    EXPECT_FALSE(model->workspaceList().isCategorizingAllWorkspaces().get());
    // The keys of handled sessions last as long as the all-workspaces run.
    EXPECT_FALSE(upkeep->bulkSweepHandledKeys().has_value());

    // Without the all-workspaces run nothing is remembered: the same sessions are asked again.
    runTask(upkeep->autoCategorizeAllSessions(a));
    // A now holds twice and b1: 3 + 2 = 5.
    EXPECT_EQ(gateway.requests().size(), 5);
}

} // namespace session_upkeep_test
