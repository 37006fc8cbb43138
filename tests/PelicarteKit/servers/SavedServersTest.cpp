/*
 * Drives the saved-server list over in-memory stores and checks what it tells the storage banners.
 * The fixture keeps the stores and the notice recorder outside the object under test, so a test
 * can build a second SavedServers over the same data. Switches on the scripted store decide how
 * loading and saving turn out. The recorder turns each notice into one string, so a single list
 * comparison checks both content and order.
 */
#include "PelicarteKit/servers/SavedServers.h"

#include "PelicarteKit/servers/ServerListNotices.h"
#include "PelicarteKit/servers/ServerLoadNotice.h"

#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace pelicarte;

namespace saved_servers_test {

// What the saved servers told the storage banners, in order.
class RecordingNotices final : public ServerListNotices {
public:
    void reportServerLoadNotice(const ServerLoadNotice& notice) override {
        said.append(QStringLiteral("load:") + notice.message());
    }
    void forgetUnreadableServerList() override { said.append(QStringLiteral("forget")); }
    void noteSaveSucceeded(const QString& source) override {
        said.append(QStringLiteral("saved:") + source);
    }
    void reportSaveFailure(const QString& source, const QString& message) override {
        said.append(QStringLiteral("failed:") + source + QStringLiteral(":") + message);
    }
    // One entry per call, in call order. The prefix keeps the kinds apart, as in "saved:servers"
    // or "failed:servers:" followed by the message.
    QStringList said;
};

// An in-memory store with switches for a load that throws, a load with recovery facts, and a save
// that throws.
class ScriptedServerStore final : public InMemoryServerStore {
public:
    ServerLoadResult loadWithRecovery() override {
        if (unreadable)
            throw std::runtime_error("unreadable");
        // The flags are just reported beside the stored list: with discarded at 2 and one server
        // stored, that one server still loads.
        return {loadAll(), recovered, discarded};
    }
    void saveAll(const QList<Server>& servers) override {
        // Throws before the base class stores anything, so a failed save leaves the earlier list
        // in place. The exception's text turns up inside the message that is reported.
        if (failing)
            throw std::runtime_error("disk full");
        InMemoryServerStore::saveAll(servers);
    }
    bool unreadable = false;
    bool recovered = false;
    int discarded = 0;
    bool failing = false;
};

// Each call draws new ids, so two servers of one name are still different servers. The hostname
// follows from the name: "box" gives "box.example".
Server named(const QString& name) {
    Server server;
    server.id = QUuid::createUuid();
    server.lifetimeToken = QUuid::createUuid();
    server.displayName = name;
    server.hostname = name + QStringLiteral(".example");
    server.port = 22;
    return server;
}

class SavedServersTest : public ::testing::Test {
protected:
    // emplace destroys an earlier SavedServers before it builds the next one, so a reference from
    // a previous call must not be used afterwards. The stores and the defaults live on, which lets
    // the new object read what the old one left.
    SavedServers& make() {
        saved.emplace(SavedServers::Stores{.model = &model,
                                           .serverStore = store,
                                           .secretStore = secrets,
                                           .standardDefaults = *defaults,
                                           .standardDefaultsAsking = *defaults},
                      notices);
        return *saved;
    }

    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // defaults file is placed in it, and saved goes before the model and notices it was given.
    QTemporaryDir folder;
    QObject model;
    std::shared_ptr<ScriptedServerStore> store = std::make_shared<ScriptedServerStore>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<DefaultsStore> defaults =
        DefaultsStore::inFile(folder.filePath(QStringLiteral("defaults.ini")));
    RecordingNotices notices;
    std::optional<SavedServers> saved;
};

TEST_F(SavedServersTest, LoadingShowsTheFileAndTellsWhatWentWrong) {
    const Server box = named(QStringLiteral("box"));
    struct Case {
        const char* name;
        bool unreadable;
        bool recovered;
        int discarded;
        QList<Server> shown;
        QStringList said;
    };
    // The backup case sets recovered and also 2 discarded entries, yet expects one notice: a
    // restored backup is told in place of the dropped entries.
    const Case cases[] = {
        {"plain", false, false, 0, {box}, {}},
        {"from the backup",
         false,
         true,
         2,
         {box},
         {QStringLiteral("load:") + ServerLoadNotice::restoredFromBackup().message()}},
        {"corrupt entries dropped",
         false,
         false,
         2,
         {box},
         {QStringLiteral("load:") + ServerLoadNotice::discardedCorruptServerEntries(2).message()}},
        {"unreadable",
         true,
         false,
         0,
         {},
         {QStringLiteral("load:") + ServerLoadNotice::couldNotRead().message()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->saveAll({box});
        store->unreadable = c.unreadable;
        store->recovered = c.recovered;
        store->discarded = c.discarded;
        notices.said.clear();
        // A new object for each case, so the list that is compared can't be left over from the
        // case before.
        SavedServers& servers = make();
        servers.loadServers();
        EXPECT_EQ(servers.servers().get(), c.shown);
        EXPECT_EQ(notices.said, c.said);
    }
}

// Every receiver of the deletion runs with the server already gone from the list and before the
// list is saved; the secret store accounts go after them.
TEST_F(SavedServersTest, DeletingTellsTheReceiversThenForgetsTheSecretsAndSaves) {
    SavedServers& servers = make();
    const Server gone = named(QStringLiteral("gone"));
    const Server kept = named(QStringLiteral("kept"));
    servers.addServer(gone);
    servers.addServer(kept);
    const QStringList accounts = SavedServers::expectedSecretStoreAccounts(gone.id);
    for (const QString& account : accounts + SavedServers::expectedSecretStoreAccounts(kept.id))
        secrets->save("secret", account);
    QStringList seen;
    // Records the state at the moment of the signal. The expected "1 listed:0 saved:2 secrets:1"
    // reads: the right id, already off the list, both servers still in the store, and its last
    // secret still there.
    QObject::connect(&servers, &SavedServers::serverDeleted, [&](const QUuid& id) {
        seen.append(QStringLiteral("%1 listed:%2 saved:%3 secrets:%4")
                        .arg(int(id == gone.id))
                        .arg(int(servers.savedServer(id) != nullptr))
                        .arg(store->loadAll().size())
                        .arg(int(secrets->load(accounts.last()).has_value())));
    });
    // Adding the two servers was announced as well, so those notices are dropped before the
    // deletion.
    notices.said.clear();

    servers.deleteServer(gone.id);

    EXPECT_EQ(seen, QStringList{QStringLiteral("1 listed:0 saved:2 secrets:1")});
    // Removed off the GUI thread.
    for (const QString& account : accounts)
        EXPECT_TRUE(pelicarte::testing::waitUntil([&] { return !secrets->load(account); }, 5000))
            << account.toStdString();
    EXPECT_TRUE(secrets->load(SavedServers::expectedSecretStoreAccounts(kept.id).first()));
    EXPECT_EQ(store->loadAll().size(), 1);
    EXPECT_EQ(store->loadAll().first().id, kept.id);
    EXPECT_EQ(notices.said,
              (QStringList{QStringLiteral("saved:servers"), QStringLiteral("forget")}));
}

TEST_F(SavedServersTest, ASaveThatFailsIsReportedAndAnEmptyListKeepsTheUnreadableNotice) {
    SavedServers& servers = make();
    // The list is empty here, and its save is not followed by "forget". In the deletion test one
    // server remained, and "forget" came after "saved:servers".
    servers.saveServers();
    EXPECT_EQ(notices.said, QStringList{QStringLiteral("saved:servers")});

    store->failing = true;
    notices.said.clear();
    // Adding saves by itself, so the store's exception is caught on the way and comes out as a
    // notice.
    servers.addServer(named(QStringLiteral("box")));
    EXPECT_EQ(notices.said, QStringList{QStringLiteral(
                                "failed:servers:Couldn't save your server list: disk full. Recent "
                                "changes may be lost when the app quits.")});
    // The failed save does not undo the addition in memory. The server was built without touching
    // isDefault, so being the first one made it the default.
    EXPECT_TRUE(servers.servers().get().first().isDefault);
}

TEST_F(SavedServersTest, HiddenServersAreKeptInTheDefaultsAndRestoredQuietly) {
    SavedServers& servers = make();
    const QUuid id = QUuid::createUuid();
    servers.setServerHidden(id, true);
    // Showing a server that was not hidden must leave no trace; the restored set below holds the
    // other id alone.
    servers.setServerHidden(QUuid::createUuid(), false);
    EXPECT_TRUE(servers.isServerHidden(id));

    SavedServers& again = make();
    int announced = 0;
    again.hiddenServerIds().subscribe(&model, [&](const QSet<QUuid>&) { ++announced; });
    // Subscribing has already delivered once, which makes the count 1. Restoring fills the set
    // without announcing it, so the count stays there.
    again.restoreHiddenServers();
    EXPECT_EQ(again.hiddenServerIds().get(), QSet<QUuid>{id});
    EXPECT_EQ(announced, 1) << "only the subscription's first delivery";
}

} // namespace saved_servers_test
