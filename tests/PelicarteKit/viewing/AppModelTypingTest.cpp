/*
 * Feeds keystrokes into one session on virtual time and checks two paths apart: the in-memory
 * recently used list, which follows each key, and the stored file, which waits for a pause or for
 * the model to close. A test builds its model with make, sends keys through type, then either
 * advances the sleeper past the pause or closes the model. The model's loop sleep and the
 * fixture's clock are both tied to the sleeper, so no real typing time passes; only the file write
 * and the save error are awaited in real time.
 */
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/model/CuratedListStore.h"
#include "PelicarteKit/model/ManualSleeper.h"

#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "PelicarteCore/persistence/RecentlyUsedStore.h"

#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_typing_test {

using namespace std::chrono_literals;

// Typing into one session at a person's pace, on the model's virtual time: the recently used
// list in its real file, its pause a sleep the test ends.
class AppModelTyping : public ::testing::Test {
protected:
    AppModelTyping() {
        // Not on a whole second, so a time kept to the second or taken at the wrong key shows.
        fixture.now = fixture.now.addMSecs(730);
        fixture.dependencies.loopSleep = sleeper.sleeping();
    }

    AppModel& make(std::shared_ptr<RecentlyUsedStoring> store) {
        fixture.dependencies.recentlyUsedStore = std::move(store);
        AppModel& model = fixture.make();
        // Anything delivered by subscribing is counted too, so a test compares against a count
        // taken after make returns, not against zero.
        model.favorites().recentlyUsedSessions().subscribe(
            &announcements, [this](const QList<RecentlyUsedSession>&) { ++announced; });
        return model;
    }

    // Keys 250 to 400 ms apart, as a person types them; the time of the last.
    QDateTime type(AppModel& model, int keys, const std::function<void()>& afterEach = {}) {
        QDateTime last;
        for (int key = 0; key < keys; ++key) {
            last = fixture.now;
            model.sessionViewingService().noteUserTyped(server, QStringLiteral("agent"), std::nullopt);
            // The gaps vary by key: 250, 303, 356, then 258 ms, since 159 % 151 is 8. None exceeds
            // 400 ms, well short of the 2 s that the tests use as a pause.
            sleeper.advance(std::chrono::milliseconds(250 + key * 53 % 151));
            if (afterEach)
                afterEach();
        }
        return last;
    }

    QString file() const { return folder.filePath(QStringLiteral("recently-used.json")); }
    // A new store on the same path reads what is on disk, independent of the list the model holds
    // in memory.
    QList<RecentlyUsedSession> written() const { return RecentlyUsedStore(file()).loadAll(); }
    // The file is expected to keep whole seconds, so a key at 12:00:05.730 reads back as
    // 12:00:05.000.
    static QDateTime toTheSecond(const QDateTime& at) { return at.addMSecs(-at.time().msec()); }

    QTemporaryDir folder;
    AppModelFixture fixture;
    // Must stay declared after fixture: it is initialized from fixture.now, and members are
    // constructed in declaration order.
    ManualSleeper sleeper{fixture.now};
    QObject announcements;
    int announced = 0;
    const QUuid server = QUuid::createUuid();
};

TEST_F(AppModelTyping, KeysWriteTheListOnceTheyPauseAndAnnounceOnlyTheMove) {
    AppModel& model = make(std::make_shared<RecentlyUsedStore>(file()));
    const int initial = announced;
    const QDateTime last =
        type(model, 12, [&] { EXPECT_FALSE(QFile::exists(file())) << "written at a key"; });
    EXPECT_EQ(announced, initial + 1) << "only the first key moves the session to the front";
    const QList<RecentlyUsedSession>& recents = model.favorites().recentlyUsedSessions().get();
    ASSERT_EQ(recents.size(), 1);
    EXPECT_EQ(recents.first().lastUsedAt, last) << "the last key's time, to the millisecond";

    sleeper.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file()); }, 5000))
        << "no write once the keys paused";
    EXPECT_EQ(written(),
              QList({RecentlyUsedSession{server, "agent", std::nullopt, toTheSecond(last)}}));
    EXPECT_EQ(announced, initial + 1);
}

TEST_F(AppModelTyping, TheLastKeysLandOnQuitAndAFailedWriteShowsOnItsBanner) {
    auto failing = std::make_shared<CuratedListStore<RecentlyUsedSession>>();
    // Set before the model exists, so that the first write already fails.
    failing->failure = "disk full";
    AppModel& model = make(failing);
    type(model, 3);
    sleeper.advance(2s);
    EXPECT_TRUE(
        waitUntil([&] { return model.storageNotices().lastSaveError().get().has_value(); }, 5000));
    EXPECT_EQ(model.storageNotices().lastSaveError().get(),
              QStringLiteral("Couldn't save your recently-used sessions: disk full."));
    fixture.closeModel();

    AppModel& next = make(std::make_shared<RecentlyUsedStore>(file()));
    const QDateTime last = type(next, 5);
    fixture.closeModel();
    // Read with no waiting, so the write has to be finished by the time closeModel returns. The
    // last of the five keys was followed by only 311 ms.
    EXPECT_EQ(written(),
              QList({RecentlyUsedSession{server, "agent", std::nullopt, toTheSecond(last)}}))
        << "the keys before the quit, with no pause";
}

} // namespace app_model_typing_test
