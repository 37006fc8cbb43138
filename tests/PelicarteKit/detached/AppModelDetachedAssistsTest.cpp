#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/detached/DetachedAssists.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/detached/DetachedTranscriptReading.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/persistence/ProvisionalTitlesStore.h"

#include "fakes/FakeAIGateway.h"

#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeAIGateway;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::listDetachedClaude;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;

namespace app_model_detached_assists_test {

const QString longTranscript = QStringLiteral("user: please refactor the parser\nassistant: on it");

KCRScriptParser::Entry conversation(const QString& id, const QString& title = {}) {
    KCRScriptParser::Entry entry;
    entry.sessionId = id;
    entry.title = title;
    entry.subtitle = QStringLiteral("2 hours ago · 14 msgs");
    return entry;
}

class AppModelDetachedAssistsTest : public ::testing::Test {
protected:
    // Answers every read with the test's transcript, noting the conversation read.
    class Transcripts final : public DetachedTranscriptReading {
    public:
        explicit Transcripts(AppModelDetachedAssistsTest& test) : m_test(test) {}
        QCoro::Task<QString> readTranscript(QString sessionId, std::optional<QString>,
                                            QUuid) override {
            m_test.reads.append(sessionId);
            co_return QString(m_test.transcript);
        }

    private:
        AppModelDetachedAssistsTest& m_test;
    };

    AppModelDetachedAssistsTest() {
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.dependencies.provisionalTitlesStore = titleStore;
        fixture.gateway.signIn();
        fixture.dependencies.detachedTranscriptReader = std::make_shared<Transcripts>(*this);
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
    }

    // Every request is answered with this reply, after beforeReply ran.
    void replyWith(const QString& text) {
        gateway.script(QList<FakeAIGateway::Answer>(40, {FakeAIGateway::textReply(text)}));
    }
    void beforeReply(std::function<void()> run) {
        QObject::connect(&gateway, &FakeAIGateway::requestReceived, &gateway, std::move(run));
    }
    qsizetype requests() const { return gateway.requests().size(); }
    // The use case and cost tag each request carried.
    QStringList callTags() const {
        QStringList tags;
        for (const auto& request : gateway.requests()) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            tags.append(body.value("use_case").toString() + QLatin1Char(' ') +
                        body.value("cost_tags").toObject().value("feature").toString());
        }
        return tags;
    }

    void list(const QList<KCRScriptParser::Entry>& entries) {
        listDetachedClaude(model->detachedConversationsService(), {{box.id, entries}});
        model->detachedConversationsService().rebuildDetachedClaudeSessions();
    }
    DetachedConversationRef ref(const KCRScriptParser::Entry& entry) const {
        return {box.id, entry};
    }

    FakeAIGateway gateway;
    AppModelFixture fixture;
    std::shared_ptr<InMemoryProvisionalTitlesStore> titleStore =
        std::make_shared<InMemoryProvisionalTitlesStore>();
    Server box = namedServer(QStringLiteral("Box"));
    QString transcript = longTranscript;
    QStringList reads;
    AppModel* model = nullptr;
};

TEST_F(AppModelDetachedAssistsTest, ProvisionalTitlesAreShownPrefixedAndKept) {
    const KCRScriptParser::Entry unnamed = conversation(QStringLiteral("c1"));
    const KCRScriptParser::Entry named =
        conversation(QStringLiteral("c2"), QStringLiteral("Fix CI"));
    list({unnamed, named});
    EXPECT_EQ(model->detachedAssistsService().detachedDisplayTitle(ref(unnamed)),
              QStringLiteral("(unnamed)"));
    EXPECT_FALSE(model->detachedAssistsService().canGenerateProvisionalTitle(ref(named)));

    replyWith(QStringLiteral(R"({"name": "Parser refactor", "clear": true, "reason": "r"})"));
    runTask(model->detachedAssistsService().generateProvisionalTitle(ref(unnamed)));
    ASSERT_EQ(requests(), 1);
    EXPECT_EQ(model->detachedAssistsService().detachedDisplayTitle(ref(unnamed)),
              QStringLiteral("(unnamed) Parser refactor"));
    EXPECT_TRUE(model->detachedAssistsService().detachedTitleIsProvisional(ref(unnamed)));
    EXPECT_TRUE(model->sessionTitles().provisionalTitleInFlight().get().isEmpty());
    const QList<ProvisionalTitle> saved = titleStore->loadAll();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].generatedAt, fixture.now);

    // A new title keeps the first save's date; a named conversation shows its own title.
    fixture.now = fixture.now.addSecs(3600);
    replyWith(QStringLiteral(R"({"name": "Parser rework", "clear": true, "reason": "r"})"));
    runTask(model->detachedAssistsService().generateProvisionalTitle(ref(unnamed)));
    EXPECT_EQ(titleStore->loadAll().value(0).generatedAt, fixture.now.addSecs(-3600));
    EXPECT_EQ(callTags(), QStringList(2, QStringLiteral("standard pelicarte.organizing")))
        << "titles go through the organizer's client";
    model->sessionTitlesService().noteProvisionalTitle(QStringLiteral("c2"), QStringLiteral("AI"));
    EXPECT_EQ(model->detachedAssistsService().detachedDisplayTitle(ref(named)),
              QStringLiteral("Fix CI"));

    // Once it has a title of its own, the provisional one goes, from the store too.
    KCRScriptParser::Entry renamed = unnamed;
    renamed.title = QStringLiteral("Parser");
    list({renamed, named});
    EXPECT_TRUE(model->sessionTitles().provisionalTitlesBySessionId().get().isEmpty());
    EXPECT_TRUE(titleStore->loadAll().isEmpty());
}

TEST_F(AppModelDetachedAssistsTest, NoTitleFromAShortTranscriptOrForAConversationNamedMeanwhile) {
    const KCRScriptParser::Entry unnamed = conversation(QStringLiteral("c1"));
    list({unnamed});
    transcript = QString(39, QLatin1Char('x')) + QStringLiteral("  \n");
    runTask(model->detachedAssistsService().generateProvisionalTitle(ref(unnamed)));
    EXPECT_EQ(requests(), 0) << "39 characters: no request";

    transcript = longTranscript;
    replyWith(QStringLiteral(R"({"name": "Late", "clear": true, "reason": "r"})"));
    beforeReply([&] {
        KCRScriptParser::Entry named = unnamed;
        named.title = QStringLiteral("Its own");
        list({named});
    });
    runTask(model->detachedAssistsService().generateProvisionalTitle(ref(unnamed)));
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(model->sessionTitles().provisionalTitlesBySessionId().get().isEmpty());
    EXPECT_TRUE(model->sessionTitles().provisionalTitleInFlight().get().isEmpty());
}

TEST_F(AppModelDetachedAssistsTest, AssessmentVerdicts) {
    const KCRScriptParser::Entry entry = conversation(QStringLiteral("c1"), QStringLiteral("Work"));
    list({entry});

    // A short transcript is indeterminate without asking the model.
    transcript = QString(39, QLatin1Char('x'));
    EXPECT_FALSE(
        runTask(model->detachedAssistsService().assessDetachedForResume(ref(entry), 604800)));
    EXPECT_EQ(model->detachedAssistsService().resumeAssessment("c1"),
              ResumeAssessment::indeterminate());
    EXPECT_EQ(requests(), 0);
    EXPECT_FALSE(
        runTask(model->detachedAssistsService().assessDetachedForResume(ref(entry), 604800)));
    EXPECT_EQ(reads.size(), 1) << "a stored verdict is never redone";

    // The model's sure verdict counts; a conversation that left the list gets none. Listed
    // again after leaving, it has no verdict.
    list({});
    list({entry});
    transcript = longTranscript;
    replyWith(QStringLiteral(R"({"unfinished": true, "confidence": "high", "reason": "cut"})"));
    EXPECT_TRUE(
        runTask(model->detachedAssistsService().assessDetachedForResume(ref(entry), 604800)));
    EXPECT_EQ(model->detachedAssistsService().detachedUnfinishedCount(), 1);

    list({});
    list({entry});
    beforeReply([&] { list({}); });
    EXPECT_FALSE(
        runTask(model->detachedAssistsService().assessDetachedForResume(ref(entry), 604800)));
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(callTags(), QStringList(2, QStringLiteral("standard pelicarte.resume-check")))
        << "assessments go through the resume check's client";
    EXPECT_FALSE(model->detachedAssistsService().resumeAssessment("c1"));
    EXPECT_FALSE(model->detachedAssistsService().resumeAssessmentIsRunning("c1"));
}

TEST_F(AppModelDetachedAssistsTest, AScanTakesTheFirstEligibleUpToItsLimitAndRunsAlone) {
    QList<KCRScriptParser::Entry> entries;
    for (int i = 0; i < 32; ++i)
        entries.append(conversation(QStringLiteral("c%1").arg(i), QStringLiteral("T%1").arg(i)));
    entries[0].title = QStringLiteral("done: shipped");
    entries[1].subtitle = QStringLiteral("2 hours ago · 1 msgs");
    list(entries);
    replyWith(QStringLiteral(R"({"unfinished": false, "confidence": "high", "reason": "ok"})"));

    // The first assessment starts a second scan, which finds one running and does nothing.
    bool nestedTried = false;
    beforeReply([&] {
        if (!std::exchange(nestedTried, true))
            runTask(model->detachedAssistsService().scanRecentDetachedForResume(604800, 25));
    });
    runTask(model->detachedAssistsService().scanRecentDetachedForResume(604800, 25));
    ASSERT_EQ(reads.size(), 25);
    EXPECT_EQ(reads.first(), QStringLiteral("c2"));
    EXPECT_EQ(reads.last(), QStringLiteral("c26"));
    EXPECT_FALSE(model->detachedAssistsService().resumeScanInProgress().get());

    // Judged ones are skipped later.
    runTask(model->detachedAssistsService().scanRecentDetachedForResume(604800, 25));
    EXPECT_EQ(reads.size(), 30);
}

} // namespace app_model_detached_assists_test
