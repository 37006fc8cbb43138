/*
 * Saves the six curated lists through their real file stores, all in one temporary folder, and
 * checks the message a refused write leaves behind. SetUp puts the stores into the fixture's
 * dependencies and only then makes the model, whose services write through them. The test walks a
 * table of changes: each runs first against a read-only folder as an unprivileged user, then again
 * with the folder writable, where the message has to disappear.
 */
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "PelicarteCore/persistence/CannedPromptsStore.h"
#include "PelicarteCore/persistence/DispatchDestinationsStore.h"
#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/SessionTagsStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteCore/persistence/TagStore.h"

#include "support/model/AppModelFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte {
namespace {

// While it lives, this thread's file access is checked as an unprivileged user's, so a folder
// without write permission refuses writes even when the tests run as root.
class CuratedStoresUnprivilegedFiles {
public:
    // Root passes permission checks whatever a folder's mode says, so only root is switched. The
    // effective user id stays 0, which is what lets the destructor switch back.
    CuratedStoresUnprivilegedFiles() : m_root(::geteuid() == 0) {
        if (m_root)
            ::setfsuid(65534);
    }
    ~CuratedStoresUnprivilegedFiles() {
        if (m_root)
            ::setfsuid(0);
    }

private:
    // Kept from construction, so the destructor undoes the switch exactly when one was made.
    bool m_root;
};

// The curated lists in their real file stores, all in one folder that turns read-only.
class AppModelCuratedStoresIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        // QTemporaryDir makes its folder for the owner alone. With 0755 the unprivileged user can
        // pass through it, and the refusal then comes from the mode of the lists folder.
        ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
        fixture.dependencies.tagStore = std::make_shared<TagStore>(file("tags.json"));
        fixture.dependencies.sessionTagsStore =
            std::make_shared<SessionTagsStore>(file("session-tags.json"));
        fixture.dependencies.cannedPromptsStore =
            std::make_shared<CannedPromptsStore>(file("canned-prompts.json"));
        fixture.dependencies.dispatchDestinationsStore =
            std::make_shared<DispatchDestinationsStore>(file("dispatch-destinations.json"));
        fixture.dependencies.starredSessionsStore =
            std::make_shared<StarredSessionsStore>(file("starred.json"));
        fixture.dependencies.recentlyUsedStore =
            std::make_shared<RecentlyUsedStore>(file("recently-used.json"));
        fixture.make();
    }
    // A change that throws would leave the folder at 0555, and an ordinary user couldn't then
    // delete the files in it when scratch is removed.
    void TearDown() override { setWritable(true); }

    QString folder() const { return scratch.filePath(QStringLiteral("lists")); }
    QString file(const char* name) const { return folder() + "/" + QLatin1String(name); }
    // 0555 still lets files be found and read; what it refuses is creating, renaming or deleting
    // entries in the folder.
    void setWritable(bool writable) const {
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), writable ? 0755 : 0555), 0);
    }
    AppModel& model() const { return *fixture.model; }
    std::optional<QString> saveError() const {
        return model().storageNotices().lastSaveError().get();
    }

    // Declared before the fixture and so destroyed after it: the folder is there as long as the
    // model is.
    QTemporaryDir scratch;
    testing::AppModelFixture fixture;
    const QUuid server = QUuid::createUuid();
};

TEST_F(AppModelCuratedStoresIntegration, ReadOnlyFolderGivesEachListsPrefixAndTheFileError) {
    const struct {
        const char* prefix;
        std::function<void(AppModel&)> change;
    } lists[] = {
        {"Couldn't save your tags: ",
         [](AppModel& m) { m.curationAsking().createTag(QStringLiteral("T"), TagColor::red); }},
        {"Couldn't save the tag membership list: ",
         [this](AppModel& m) {
             // A new tag id on each run makes both runs add a membership.
             m.curationAsking().toggleTag(QUuid::createUuid(), server, "s", std::nullopt);
         }},
        {"Couldn't save your prompts: ",
         [](AppModel& m) { m.curationAsking().createCannedPrompt(QStringLiteral("P"), {}); }},
        {"Couldn't save your Dispatch destinations: ",
         [this](AppModel& m) {
             // The same session on both runs: a toggle saves whether it puts the mark on or takes
             // it off.
             m.curationAsking().toggleDispatchDestination(server, "s", std::nullopt);
         }},
        {"Couldn't save your starred sessions: ",
         [this](AppModel& m) { m.favoritesService().toggleStar(server, "s", std::nullopt); }},
        {"Couldn't save your recently-used sessions: ",
         [this](AppModel& m) {
             m.sessionViewingService().noteUserTyped(server, QUuid::createUuid().toString(), {});
             // The flush brings the save about within the change, so its outcome can be read right
             // after.
             m.favoritesService().flushRecentlyUsed();
         }},
    };
    for (const auto& list : lists) {
        setWritable(false);
        {
            // This has to end before setWritable(true) below: when root runs the tests the folder
            // is root's, and another user may not chmod it.
            CuratedStoresUnprivilegedFiles unprivileged;
            list.change(model());
        }
        const QString error = saveError().value_or(QString());
        EXPECT_TRUE(error.startsWith(QLatin1String(list.prefix))) << error.toStdString();
        // strerror gives the text in the locale of the run, for example "Permission denied", so
        // the message would end in "Permission denied)." there.
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(EACCES)) + ")."))
            << error.toStdString();

        setWritable(true);
        list.change(model());
        // With the message gone, the next row starts without one and can't pass on this row's
        // error.
        EXPECT_FALSE(saveError()) << list.prefix;
    }
}

} // namespace
} // namespace pelicarte
