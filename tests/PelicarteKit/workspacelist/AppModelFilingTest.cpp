/*
 * Checks where sessions go that a server lists but no workspace holds. Each test sets up the
 * workspaces, notes a listing for one server, may dismiss sessions or mark them as plain shells,
 * and then calls backfillUnfiledSessions. A matching synced hash decides first; other sessions go
 * to the default workspace unless they were dismissed or run only a shell. The listing has to be
 * noted before the backfill, which gets only the server id and the session groups.
 */
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/model/WorkspaceSyncHash.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_filing_test {

class AppModelFiling : public ::testing::Test {
protected:
    // The server is saved first, so the model knows the id that the listings and items refer to.
    void SetUp() override {
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
    }
    void list(QList<TmuxSession> sessions) {
        model->sessionDirectoryService().noteListing(box.id, sessions);
    }
    // The hash is built from host, port, user, session name and socket. The server's id is not
    // part of it, so the same login under another id gives the same hash.
    QString hashOf(const QString& name, Socket socket = {}) const {
        return WorkspaceSyncHash::session(box.hostname, box.port, box.username, name, socket);
    }
    QStringList namesIn(qsizetype workspaceIndex) const {
        return names(model->workspaceList().workspaces().get().at(workspaceIndex).items);
    }

    AppModelFixture fixture;
    AppModel* model = nullptr;
    // Constant, because the hashes and the items both depend on its values staying the same
    // through a test.
    const Server box = namedServer(QStringLiteral("Box"));
};

TEST_F(AppModelFiling, UnfiledSessionsGoToTheDefaultWorkspaceOnce) {
    Workspace other = workspace("Other", {item(box.id, "elsewhere")}, 1);
    model->workspaceListService().replaceWorkspaces({workspace("Main", {}, 0), other});
    // The name new is listed twice but filed once, and elsewhere is skipped because the second
    // workspace holds it. That leaves new and on-kc for Main.
    list({listed("new"), listed("new"), listed("elsewhere"), listed("on-kc", "kc")});
    model->workspaceListService().backfillUnfiledSessions(box.id, model->sessionGroups());
    EXPECT_EQ(namesIn(0), QStringList({"new", "on-kc"}));
    EXPECT_EQ(model->workspaceList().workspaces().get()[0].items[1].socketName, "kc");
    EXPECT_EQ(model->workspaceList().workspaces().get()[0].updatedAt, fixture.now);
    // Comparing the whole workspace also shows that its timestamp was left alone.
    EXPECT_EQ(model->workspaceList().workspaces().get()[1], other);
    EXPECT_EQ(fixture.workspaces->loadAll(), model->workspaceList().workspaces().get());
}

// An item stored under "default" or "" files the session listed on the default socket: it is
// neither filed again nor moved.
TEST_F(AppModelFiling, DefaultSocketSpellingsCountAsFiled) {
    // Each pass replaces the workspaces, so the second spelling does not build on the result of
    // the first.
    for (const QString& spelling : {QStringLiteral("default"), QString("")}) {
        const Workspace filed = workspace("Main", {item(box.id, "s", spelling)});
        model->workspaceListService().replaceWorkspaces({filed});
        list({listed("s")});
        model->workspaceListService().backfillUnfiledSessions(box.id, model->sessionGroups());
        // Equality of the full list means that the stored spelling is not rewritten either.
        EXPECT_EQ(model->workspaceList().workspaces().get(), QList<Workspace>{filed})
            << spelling.toStdString();
    }
}

TEST_F(AppModelFiling, ASyncedHashFilesIntoTheFirstWorkspaceCarryingItWhateverTheOtherRules) {
    Workspace first = workspace("First", {}, 2);
    // The first and third workspaces both carry the hash of dismissed, so list order has to decide
    // between them.
    first.syncedSessionHashes = QList<QString>{hashOf("dismissed"), "unrelated"};
    Workspace second = workspace("Second", {}, 3);
    // Hashed with the socket named default while the session is listed without one; both have to
    // give the same hash.
    second.syncedSessionHashes = QList<QString>{hashOf("shell", "default")};
    Workspace third = workspace("Third", {}, 4);
    third.syncedSessionHashes = QList<QString>{hashOf("dismissed")};
    model->workspaceListService().replaceWorkspaces(
        {workspace("Main", {}, 0), first, second, third});
    list({listed("dismissed"), listed("shell")});
    // Dismissal and the shell mark would each keep a session out of the default workspace. A
    // synced hash outranks both.
    model->workspaceListService().dismissEndedSession({box.id, "dismissed", std::nullopt});
    noteSampledShell(*model, {box.id, "shell", std::nullopt});

    model->workspaceListService().backfillUnfiledSessions(box.id, model->sessionGroups());
    EXPECT_EQ(namesIn(0), QStringList{});
    EXPECT_EQ(namesIn(1), QStringList{"dismissed"});
    EXPECT_EQ(namesIn(2), QStringList{"shell"});
    EXPECT_EQ(namesIn(3), QStringList{});
    // The hash that matched is used up, the unrelated one waits for its session.
    EXPECT_EQ(model->workspaceList().workspaces().get()[1].syncedSessionHashes,
              QList<QString>{"unrelated"});
    // Using up the last hash clears the field instead of leaving an empty list.
    EXPECT_EQ(model->workspaceList().workspaces().get()[2].syncedSessionHashes, std::nullopt);
    // The third workspace did not receive the session, so its copy of the hash stays.
    EXPECT_EQ(model->workspaceList().workspaces().get()[3].syncedSessionHashes,
              QList<QString>{hashOf("dismissed")});
}

TEST_F(AppModelFiling, DismissedAndShellOnlySessionsStayOutOfTheDefaultWorkspace) {
    model->workspaceListService().replaceWorkspaces({workspace("Main", {})});
    list({listed("dismissed"), listed("shell"), listed("kept")});
    model->workspaceListService().dismissEndedSession({box.id, "dismissed", std::nullopt});
    // A random server id stands for some other server, whose dismissal has to outlive the cleanup
    // for box.
    const SessionStateKey elsewhere{QUuid::createUuid(), "x", std::nullopt};
    model->workspaceListService().dismissEndedSession(elsewhere);
    noteSampledShell(*model, {box.id, "shell", std::nullopt});
    model->workspaceListService().backfillUnfiledSessions(box.id, model->sessionGroups());
    EXPECT_EQ(namesIn(0), QStringList{"kept"});

    // An empty roster files nothing and drops this server's dismissals only.
    list({});
    model->workspaceListService().backfillUnfiledSessions(box.id, model->sessionGroups());
    EXPECT_EQ(model->workspaceListService().dismissedEndedSessions(),
              QSet<SessionStateKey>{elsewhere});
}

// With no workspace to file into, the backfill leaves the dismissals alone too: gone is not in the
// listing, yet its entry stays.
TEST_F(AppModelFiling, WithoutAnyWorkspaceNothingIsFiledOrForgotten) {
    list({listed("s")});
    model->workspaceListService().dismissEndedSession({box.id, "gone", std::nullopt});
    model->workspaceListService().backfillUnfiledSessions(box.id, model->sessionGroups());
    EXPECT_TRUE(model->workspaceList().workspaces().get().isEmpty());
    EXPECT_EQ(model->workspaceListService().dismissedEndedSessions().size(), 1);
}

} // namespace app_model_filing_test
