/*
 * Builds the model with makeAppModel on real files and checks that its stores are either all
 * file-backed or all in memory. Each test points the XDG homes at a temporary folder before making
 * the model, then adds a server or restores a sign-in and looks at the files, the notices and the
 * log. The remembered sign-in is kept apart from those stores, so it is still restored when they
 * fall back to memory.
 */
#include "PelicarteKit/model/MakeAppModel.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteKit/account/AccountTestSettings.h"
#include "support/RunTask.h"
#include "support/SecretServiceBus.h"
#include "support/model/AppModelFixture.h"
#include <QFile>

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelicarte {
namespace {

// The data and state homes in a temporary folder for the test's life; the data home may be a
// regular file, so no folder can be made under it.
class PrivateHomes {
public:
    enum class DataHome { folder, regularFile };

    // The regular file takes the very path the data home would have, so creating a folder there
    // fails.
    explicit PrivateHomes(DataHome kind) {
        if (kind == DataHome::regularFile) {
            QFile file(dataHome());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The old values must be read before they are overwritten, as the destructor puts them
        // back.
        m_previous = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_STATE_HOME")};
        qputenv("XDG_DATA_HOME", dataHome().toUtf8());
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
    }
    // A variable that was not set comes back empty, which the XDG rules treat as not set.
    ~PrivateHomes() {
        qputenv("XDG_DATA_HOME", m_previous.first);
        qputenv("XDG_STATE_HOME", m_previous.second);
    }

    QString dataHome() const { return m_dir.filePath("data"); }
    // Every file below the temporary folder.
    QStringList files() const {
        QStringList found;
        QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

private:
    QTemporaryDir m_dir;
    std::pair<QByteArray, QByteArray> m_previous;
};

bool logged(const QString& text) {
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
        if (entry.category == "persistence" && entry.message.contains(text))
            return true;
    return false;
}

class MakeAppModelIntegrationTest : public ::testing::Test {
protected:
    testing::SecretServiceBus bus;
    testing::AccountTestSettings settings;
};

TEST_F(MakeAppModelIntegrationTest, WritableFolderGivesFileBackedStores) {
    // Made before the model and destroyed after it, so the model never sees the real homes.
    const PrivateHomes homes(PrivateHomes::DataHome::folder);
    QList<int> opened;
    const auto model = makeAppModel([&](int position) { opened << position; });
    EXPECT_FALSE(model->storageNotices().storageIsEphemeral());
    // Positions count from 1 and the check runs once for each store, so 16 calls end with position
    // 16.
    EXPECT_EQ(opened.size(), 16);
    EXPECT_EQ(opened.last(), 16);
    model->savedServersService().addServer(testing::namedServer("Alpha"));
    EXPECT_TRUE(QFile::exists(homes.dataHome() + "/Pelicarte/servers.json"));
}

TEST_F(MakeAppModelIntegrationTest, AnyStoreFailingGivesInMemoryTwinsOfAll) {
    struct Case {
        PrivateHomes::DataHome dataHome;
        StoreOpeningCheck check;
        const char* why;
    };
    // In the first case the check is empty and the file system causes the failure. In the second,
    // fifteen stores have already passed when the last one throws, so those must move to memory
    // too.
    const QList<Case> cases{
        {PrivateHomes::DataHome::regularFile, {}, "the data home is a regular file"},
        {PrivateHomes::DataHome::folder,
         [](int position) {
             if (position == 16)
                 throw std::runtime_error("steering configs unavailable");
         },
         "the sixteenth store fails"},
    };
    for (const Case& c : cases) {
        const PrivateHomes homes(c.dataHome);
        const QStringList filesBefore = homes.files();
        const auto model = makeAppModel(c.check);
        EXPECT_TRUE(model->storageNotices().storageIsEphemeral()) << c.why;
        model->savedServersService().addServer(testing::namedServer("Alpha"));
        EXPECT_EQ(testing::savedServerList(model->savedServers()).size(), 1) << c.why;
        // Only the data home is compared. Both lists hold just the regular file in the first case
        // and are empty in the second, so the added server left nothing on disk.
        EXPECT_EQ(homes.files().filter("/data"), filesBefore.filter("/data")) << c.why;
        EXPECT_TRUE(logged("nothing will be saved this run")) << c.why;
    }
}

TEST_F(MakeAppModelIntegrationTest, ARememberedSignInSurvivesTheInMemoryStores) {
    GatewayCredentialRecord record;
    record.apiKey = "remembered-key";
    record.userId = "user-1";
    record.clientInstanceId = GatewayCredentialRecord::newClientInstanceId();
    record.generation = 1;
    // Stored before any model exists, as an earlier run would have left it.
    ASSERT_TRUE(GatewayKeyStore::production().persistCredentialRecord(record));

    const PrivateHomes homes(PrivateHomes::DataHome::regularFile);
    const auto model = makeAppModel();
    ASSERT_TRUE(model->storageNotices().storageIsEphemeral());
    // Restoring is asynchronous, so it has to finish before the sign-in is checked.
    testing::runTask(model->gatewaySessionService()->restoreStoredState());
    EXPECT_TRUE(model->gatewaySessionService()->isSignedIn());
    EXPECT_EQ(model->gatewaySession()->apiKey().get(), "remembered-key");
}

} // namespace
} // namespace pelicarte
