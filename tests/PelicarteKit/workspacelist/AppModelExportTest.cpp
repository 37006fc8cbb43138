/*
 * Saves servers and workspaces in one AppModel, writes them as a JSON bundle into a temporary
 * folder and imports that bundle into the same or another model. The results are read from the
 * live lists, from the in-memory stores behind them and from the counts that importBundle returns.
 * Merge has to keep what only the local list knows, while overwrite replaces both lists. Other
 * tests feed in files that must be refused and stores that throw, after which the lists have to be
 * as they were. A store that throws is put into the fixture's dependencies before make() is
 * called.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/servers/ServerLoadNotice.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "support/PlantedFifo.h"
#include "support/model/AppModelFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::namedServer;
using testing::savedServerList;
using testing::saveServers;

// Gives every workspace a new id, so two with the same name are still different ones. The
// timestamps are fixed and do not follow the fixture's clock.
Workspace workspaceNamed(const QString& name, qint64 sortIndex, QList<WorkspaceItem> items = {}) {
    Workspace workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = name;
    workspace.items = std::move(items);
    workspace.sortIndex = sortIndex;
    workspace.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    workspace.updatedAt = workspace.createdAt;
    return workspace;
}

// Each item gets its own id, so two items for one session can be matched by server and session but
// not by id.
WorkspaceItem itemOn(const QUuid& serverId, const QString& session) {
    return {QUuid::createUuid(), serverId,     session,      std::nullopt,
            std::nullopt,        std::nullopt, std::nullopt, std::nullopt};
}

// Refuses every save.
class FailingServerStore : public InMemoryServerStore {
public:
    // This text comes back at the end of the save error checked below. Loading is inherited and
    // still works.
    void saveAll(const QList<Server>&) override { throw std::runtime_error("disk full"); }
};

// Fails only the saving of workspaces, so an import can break although its servers could be saved.
class FailingWorkspaceStore : public InMemoryWorkspaceStore {
public:
    void saveAll(const QList<Workspace>&) override { throw std::runtime_error("disk full"); }
};

class AppModelExportTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }

    // QTemporaryDir deletes the folder with its bundles when the test object goes. Each test has
    // its own object, so file names may repeat between tests.
    QTemporaryDir folder;
    testing::AppModelFixture fixture;
};

// One bundle is used three ways: read as raw text, merged over changed data, then imported in
// overwrite mode over the merged result.
TEST_F(AppModelExportTest, ExportCarriesNoSecretAndImportsBackInEitherMode) {
    AppModel& model = fixture.make();
    Server kept = namedServer("Kept");
    // The account and the default flag are not carried by the bundle: after the merge the account
    // is still there, after the overwrite both are gone.
    kept.authMethod = ServerAuthMethod::password(QStringLiteral("secret-account"));
    kept.isDefault = true;
    saveServers(model.savedServersService(), {kept});
    model.workspaceListService().replaceWorkspaces({workspaceNamed("Main", 1)});
    model.workspaceListService().writeExportBundle(path("out.json"));

    QFile file(path("out.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("secret-account"));
    // A missing array or entry ends up as an empty object here, so a broken export fails the next
    // check instead of crashing.
    const QJsonObject server =
        QJsonDocument::fromJson(text).object()["servers"].toArray().first().toObject();
    EXPECT_EQ(server["authenticationKindHint"].toString(), "password");

    // Renamed here since the export: merge renames it back and keeps what is local.
    Server renamed = kept;
    // The id and the login are still those of the exported server, so the import counts it as
    // updated and not as added.
    renamed.displayName = QStringLiteral("Renamed");
    const Server extra = namedServer("Extra");
    const Workspace local = workspaceNamed("Local", 0);
    saveServers(model.savedServersService(), {renamed, extra});
    model.workspaceListService().replaceWorkspaces({local});
    const WorkspaceImportResult merged =
        model.workspaceListService().importBundle(path("out.json"), WorkspaceImportMode::merge);
    // Main is missing locally and counts as added, Kept exists and counts as updated. Extra is not
    // in the bundle, so it appears in no count and stays in the list.
    EXPECT_EQ(merged, (WorkspaceImportResult{.workspacesAdded = 1, .serversUpdated = 1}));
    const QList<Server> servers = savedServerList(model.savedServers());
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].displayName, "Kept");
    // The bundle holds only a hint of the login kind, so the password account can only come from
    // the local server.
    EXPECT_EQ(servers[0].authMethod, kept.authMethod);
    EXPECT_EQ(servers[0].lifetimeToken, kept.lifetimeToken);
    // The store has to hold the same merged list as the model, not just the entries that came in.
    EXPECT_EQ(fixture.servers->loadAll(), servers);
    EXPECT_EQ(model.workspaceList().workspaces().get().first().name, "Local"); // sorted by index

    const WorkspaceImportResult replaced =
        model.workspaceListService().importBundle(path("out.json"), WorkspaceImportMode::overwrite);
    // Overwrite counts everything in the bundle as added, even though Main and Kept were both
    // present after the merge.
    EXPECT_EQ(replaced, (WorkspaceImportResult{.workspacesAdded = 1, .serversAdded = 1}));
    ASSERT_EQ(savedServerList(model.savedServers()).size(), 1);
    const Server imported = savedServerList(model.savedServers()).first();
    EXPECT_EQ(imported.id, kept.id);
    // With no account in the bundle, the password login comes back as a device key with an empty
    // account. The default flag is dropped and the creation time is that of the import.
    EXPECT_EQ(imported.authMethod, ServerAuthMethod::deviceKey(QString()));
    EXPECT_FALSE(imported.isDefault);
    EXPECT_EQ(imported.createdAt, fixture.now);
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 1);
}

TEST_F(AppModelExportTest, ExportNamesTheLoginKindAndPinsOnlyWhatIsPinned) {
    AppModel& model = fixture.make();
    Server viaConfig = namedServer("Config");
    viaConfig.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("my-alias"));
    const Server unpinned = namedServer("Unpinned");
    // The fingerprint is recorded for one host and port, so only the first server's entry may
    // carry it.
    fixture.dependencies.knownHosts->trust(viaConfig.hostname, 22, QStringLiteral("SHA256:pin"));
    saveServers(model.savedServersService(), {viaConfig, unpinned});
    model.workspaceListService().writeExportBundle(path("out.json"));

    QFile file(path("out.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Both sides are lowercased because a UUID can be written in either case and a plain search
    // would miss the other one.
    for (const QByteArray& secret :
         {QByteArray("my-alias"), viaConfig.lifetimeToken.toByteArray(QUuid::WithoutBraces),
          unpinned.lifetimeToken.toByteArray(QUuid::WithoutBraces)})
        EXPECT_FALSE(text.toLower().contains(secret.toLower())) << secret.toStdString();
    const QJsonObject bundle = QJsonDocument::fromJson(text).object();
    // A missing number reads as 0, so this also fails when the version is left out.
    EXPECT_EQ(bundle["formatVersion"].toInteger(), 1);
    const QJsonArray servers = bundle["servers"].toArray();
    EXPECT_EQ(servers[0]["authenticationKindHint"].toString(), "system SSH config");
    EXPECT_EQ(servers[0]["knownHostFingerprint"].toString(), "SHA256:pin");
    // The key itself has to be absent; an empty string or a null would still count as contained.
    EXPECT_FALSE(servers[1].toObject().contains("knownHostFingerprint"));
}

TEST_F(AppModelExportTest, AnUnreadableServerListNoticeGoesOnlyWhenServersComeIn) {
    AppModel& source = fixture.make();
    // Written before any server is saved, so this bundle brings in no servers.
    source.workspaceListService().writeExportBundle(path("empty.json"));
    const Server upper = namedServer("Twin");
    Server lower = upper;
    lower.id = QUuid::createUuid();
    // The twins differ in id, while host and user differ only in letter case. Each gets an item
    // for session s, so the import has two items to fold.
    lower.hostname = upper.hostname.toUpper();
    lower.username = QStringLiteral("ME");
    Server upperUser = upper;
    upperUser.username = QStringLiteral("me");
    saveServers(source.savedServersService(), {upperUser, lower});
    source.workspaceListService().replaceWorkspaces(
        {workspaceNamed("Twins", 0, {itemOn(upperUser.id, "s"), itemOn(lower.id, "s")})});
    source.workspaceListService().writeExportBundle(path("twins.json"));

    testing::AppModelFixture other;
    AppModel& model = other.make();
    struct Case {
        ServerLoadNotice notice;
        const char* file;
        bool kept;
    };
    // A failed read stays reported until servers arrive; a restored backup stays reported even
    // then. The last row must import twins.json, because the check after the loop reads the
    // workspace it leaves behind.
    const Case cases[] = {
        {ServerLoadNotice::couldNotRead(), "empty.json", true},
        {ServerLoadNotice::restoredFromBackup(), "twins.json", true},
        {ServerLoadNotice::couldNotRead(), "twins.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        model.storageNoticesService().reportServerLoadNotice(c.notice);
        model.workspaceListService().importBundle(path(QString::fromLatin1(c.file)),
                                                  WorkspaceImportMode::overwrite);
        EXPECT_EQ(model.storageNotices().serverLoadNotice().get().has_value(), c.kept);
    }
    // One login written in two letter cases is one machine: its two items fold into one.
    EXPECT_EQ(model.workspaceList().workspaces().get().first().items.size(), 1);
}

TEST_F(AppModelExportTest, BadFilesChangeNothing) {
    AppModel& model = fixture.make();
    const Server kept = namedServer("Kept");
    saveServers(model.savedServersService(), {kept});
    // The file is closed when the lambda returns, so its bytes are written before the import opens
    // it. EXPECT is used because ASSERT needs a function that returns void.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    };
    struct Case {
        QString path;
        WorkspaceImportError::Kind kind;
    };
    // The rows cover a version above the exported 1, valid JSON of another shape, a missing file,
    // a file one byte over the limit and a named pipe. The size limit is reported as a failed
    // read, not as an unknown format.
    std::vector<Case> cases = {
        {write("newer.json", R"({"formatVersion": 2, "exportedAt": "2027-01-15T10:00:00Z",
                                 "workspaces": [], "servers": []})"),
         WorkspaceImportError::Kind::formatVersionTooNew},
        {write("other.json", R"({"name": "package", "version": "1.0.0"})"),
         WorkspaceImportError::Kind::notARecognizedExport},
        {path("missing.json"), WorkspaceImportError::Kind::fileReadFailed},
        {write("large.json", QByteArray(WorkspaceBackup::maxImportBytes + 1, ' ')),
         WorkspaceImportError::Kind::fileReadFailed},
        {path("fifo.json"), WorkspaceImportError::Kind::fileReadFailed},
    };
    // Without this check a pipe that was not created would pass as just another missing file.
    // Opening a pipe for reading normally waits for a writer, so the import has to refuse it
    // without hanging.
    const testing::PlantedFifo fifo(path("fifo.json"));
    ASSERT_TRUE(fifo.made());
    // The port is pasted in as a bare JSON number: above 65535, negative, and zero. One such
    // server makes the whole file unacceptable.
    for (const char* port : {"99999", "-5", "0"})
        cases.push_back(
            {write(QStringLiteral("port%1.json").arg(port),
                   QByteArray(R"({"formatVersion": 1, "exportedAt": "2026-01-15T10:00:00Z",
                                 "workspaces": [], "servers": [{"id": "00000000-0000-0000-0000-000000000001",
                                 "name": "a", "hostname": "h", "port": )") +
                       port + R"(, "username": "u"}]})"),
             WorkspaceImportError::Kind::notARecognizedExport});
    // Overwrite is the mode that would discard the old list, so finding Kept after every row shows
    // that the file was rejected before anything was replaced.
    for (const Case& c : cases) {
        try {
            model.workspaceListService().importBundle(c.path, WorkspaceImportMode::overwrite);
            // Reached only when the import did not throw; the remaining rows still run.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const WorkspaceImportError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path.toStdString();
        }
        EXPECT_EQ(savedServerList(model.savedServers()), QList<Server>{kept});
    }
}

TEST_F(AppModelExportTest, ImportMergesDuplicateItemsAndAFailedSaveKeepsTheLists) {
    const Server a = namedServer("A");
    Server sameLogin = a;
    sameLogin.id = QUuid::createUuid();
    // Both items name session work, one through each of the two server ids that share a login.
    const Workspace twice = workspaceNamed(
        "Twice", 0, {itemOn(a.id, QStringLiteral("work")), itemOn(sameLogin.id, "work")});
    AppModel& source = fixture.make();
    saveServers(source.savedServersService(), {a, sameLogin});
    source.workspaceListService().replaceWorkspaces({twice});
    source.workspaceListService().writeExportBundle(path("dupes.json"));

    testing::AppModelFixture other;
    AppModel& model = other.make();
    model.workspaceListService().importBundle(path("dupes.json"), WorkspaceImportMode::merge);
    // Two saved servers for one login make one session.
    EXPECT_EQ(model.workspaceList().workspaces().get().first().items.size(), 1);

    testing::AppModelFixture failing;
    // The store has to be swapped before make(), which hands back the model under test.
    failing.dependencies.serverStore = std::make_shared<FailingServerStore>();
    AppModel& refused = failing.make();
    // The store's own exception reaches the caller, and the failure is recorded in the storage
    // notices as well.
    EXPECT_THROW(refused.workspaceListService().importBundle(path("dupes.json"),
                                                             WorkspaceImportMode::overwrite),
                 std::runtime_error);
    EXPECT_TRUE(savedServerList(refused.savedServers()).isEmpty());
    EXPECT_EQ(refused.storageNotices().lastSaveError().get(),
              "Couldn't save the imported data: disk full");
    EXPECT_EQ(refused.storageNotices().saveErrorSource(), "imported");
}

// Merge may change the address of a server without a password but skips one that has a password.
// The second half checks that servers are put back when the workspaces cannot be saved.
TEST_F(AppModelExportTest, MergeMovesNoPasswordServerAndAFailedWorkspaceSaveRestoresTheServers) {
    Server withPassword = namedServer("Vault");
    withPassword.authMethod = ServerAuthMethod::password(QStringLiteral("vault-account"));
    Server withKey = namedServer("Plain");
    AppModel& source = fixture.make();
    Server movedPassword = withPassword;
    movedPassword.hostname = QStringLiteral("elsewhere.example");
    Server renamedPassword = withPassword;
    // An uppercased host name is still the same host, so only the display name is a real change
    // here.
    renamedPassword.hostname = withPassword.hostname.toUpper();
    renamedPassword.displayName = QStringLiteral("Vault renamed");
    Server movedKey = withKey;
    movedKey.port = 2222;
    saveServers(source.savedServersService(), {movedPassword, movedKey});
    source.workspaceListService().writeExportBundle(path("moved.json"));
    saveServers(source.savedServersService(), {renamedPassword});
    source.workspaceListService().writeExportBundle(path("renamed.json"));

    testing::AppModelFixture target;
    target.servers->saveAll({withPassword, withKey});
    AppModel& model = target.make();
    saveServers(model.savedServersService(), {withPassword, withKey});
    const WorkspaceImportResult moved =
        model.workspaceListService().importBundle(path("moved.json"), WorkspaceImportMode::merge);
    // Plain takes port 2222 and counts as updated; Vault points to another host and is skipped
    // whole.
    EXPECT_EQ(moved, (WorkspaceImportResult{.serversUpdated = 1, .serversSkipped = 1}));
    EXPECT_EQ(savedServerList(model.savedServers())[0], withPassword);
    EXPECT_EQ(savedServerList(model.savedServers())[1].port, 2222);
    // The same endpoint written differently is no move.
    model.workspaceListService().importBundle(path("renamed.json"), WorkspaceImportMode::merge);
    EXPECT_EQ(savedServerList(model.savedServers())[0].displayName, "Vault renamed");

    testing::AppModelFixture failing;
    failing.dependencies.workspaceStore = std::make_shared<FailingWorkspaceStore>();
    // The server store works and starts with Plain, so the final load can tell a restored list
    // from the imported one.
    failing.servers->saveAll({withKey});
    AppModel& refused = failing.make();
    saveServers(refused.savedServersService(), {withKey});
    EXPECT_THROW(refused.workspaceListService().importBundle(path("moved.json"),
                                                             WorkspaceImportMode::overwrite),
                 std::runtime_error);
    // The bundle would bring in Vault and Plain on port 2222. Neither change may remain, in the
    // live list or in the store.
    EXPECT_EQ(savedServerList(refused.savedServers()), QList<Server>{withKey});
    EXPECT_EQ(failing.servers->loadAll(), QList<Server>{withKey});
}

} // namespace
} // namespace pelicarte
