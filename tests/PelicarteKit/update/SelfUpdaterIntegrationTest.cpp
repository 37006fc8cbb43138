/*
 * Runs the updater against a local server and an installed executable in a scratch folder, from
 * the check through download and signature to the replaced file. A test sets up an offer, makes an
 * updater and starts a check; the outcome then shows in the banner model, the logged lines, the
 * file on disk and the requests the server saw. The check needs the event loop, so tests wait for
 * it, whereas installing is done by the time its call returns.
 */
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/ApplicationUpdateSurroundings.h"
#include "PelicarteKit/update/SelfUpdater.h"
#include "PelicarteKit/update/UpdateObserverFakes.h"
#include "PelicarteKit/update/UpdateReadyObserver.h"
#include "PelicarteKit/update/UpdateServerRig.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pelicarte {
namespace {

using State = UpdateReadyModel::State;

// Member order matters. The observer is built last because its options refer to the members above
// it, and the log refers to the list declared just before it. An updater lives in the test body,
// so it is gone before the observer is.
class SelfUpdaterTest : public ::testing::Test {
protected:
    // Called while the observer member is being initialized, so it may touch just the members
    // declared before that one.
    UpdateReadyObserver::Options observerOptions() {
        return {.decisions = noDecision,
                .notificationCenter = windows,
                .timers = DelayedActionScheduling::timers(),
                .clock = ApplicationUpdateSurroundings::shared(),
                .systemLog = log,
                .observesDecisionEnd = false};
    }
    std::unique_ptr<SelfUpdater> makeUpdater(SelfUpdater::Config config) {
        auto updater = std::make_unique<SelfUpdater>(observer, std::move(config));
        // Hooked up before the updater is handed out, so no quit request can go uncounted.
        rig.countQuits(*updater);
        return updater;
    }
    // One check to its end: the update reported ready, or an abort logged.
    void checkOnce(SelfUpdater& updater) {
        // A failed assertion below leaves this helper but not the calling test, which is why the
        // callers check the ready update again. The list of logged lines must be empty on entry,
        // or the wait ends at once.
        updater.checkForUpdates();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return updater.hasReadyUpdate() || !logged.isEmpty(); }, 10000));
    }

    testing::UpdateServerRig rig;
    QObject windows;
    UpdateReadyModel model;
    QStringList logged;
    testing::RecordedSystemLog log{logged};
    testing::NoDecision noDecision;
    UpdateReadyObserver observer{UpdateReadyCallbackAdapter(model), observerOptions()};
};

TEST_F(SelfUpdaterTest, ASignedNewerBuildIsOfferedReplacedAndRelaunchedAfterTheQuit) {
    rig.offer("2.1", "345", rig.payloadURL());
    const auto updater = makeUpdater(rig.config());
    QSignalSpy outcomes(updater.get(), &SelfUpdater::checkFinished);
    checkOnce(*updater);
    // The model is filled through the observer, so a right title also shows that the two are
    // connected.
    ASSERT_EQ(model.bannerTitle(), "Update to 2.1 (build 345) ready")
        << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.isEmpty());
    ASSERT_EQ(outcomes.count(), 1);
    EXPECT_EQ(outcomes.first().first().value<UpdateCheckOutcome>().kind,
              UpdateCheckOutcome::Kind::updateAvailable);
    EXPECT_FALSE(updater->canCheckForUpdates()); // the waiting update goes in first
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.downloads()).constData(), &folder), 0);
    // The mask strips the file type: a folder's mode of 040700 leaves 0700, which is access for
    // the owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // Being ready means downloaded and verified; the installed file must not change before the
    // relaunch is asked for.
    EXPECT_EQ(rig.installed(), testing::UpdateServerRig::oldExecutable);

    model.relaunchToInstall();
    EXPECT_EQ(model.state(), State::relaunching());
    EXPECT_EQ(rig.installed(), rig.payload);
    EXPECT_TRUE(QFileInfo(rig.executable()).isExecutable());
    // Hidden files are listed too, so a leftover whose name starts with a dot would show up.
    EXPECT_EQ(QDir(rig.folder.filePath("bin")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"pelicarte"}); // no temporary file left beside it
    EXPECT_EQ(rig.quits, 1);
    // The new build starts only once this process has ended, with the same arguments.
    QTest::qWait(400);
    EXPECT_FALSE(QFileInfo::exists(rig.marker()));
    // The test has to run on to see the marker, so the end of the process is played by the rig.
    rig.quitThisProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(rig.marker()); }, 5000));
    QFile marker(rig.marker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // One argument to a line: "two words" staying together shows that an argument with a space is
    // passed on unsplit.
    EXPECT_EQ(marker.readAll(), "--restored\ntwo words\n");
    // The exact list pins both order and number: manifest, payload, signature, one request each.
    EXPECT_EQ(rig.server->requestedPaths(),
              (QList<QByteArray>{UpdateChecker::manifestPath, testing::UpdateServerRig::payloadPath,
                                 QByteArray(testing::UpdateServerRig::payloadPath) + ".sig"}));
}

TEST_F(SelfUpdaterTest, QuittingWhileReadyInstallsWithoutARelaunch) {
    rig.offer("2.1", "345", rig.payloadURL());
    const auto updater = makeUpdater(rig.config());
    checkOnce(*updater);
    ASSERT_TRUE(updater->hasReadyUpdate());
    updater->installOnQuit();
    EXPECT_EQ(rig.installed(), rig.payload);
    EXPECT_EQ(rig.quits, 0);
    rig.quitThisProcess();
    // Long enough for a relaunch to leave its marker, so that its absence means something.
    QTest::qWait(500);
    EXPECT_FALSE(QFileInfo::exists(rig.marker()));
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(QDir(rig.downloads()).isEmpty()); // the download went into place
}

// Every refusal leaves the installed executable alone, hides nothing it did not show, and writes
// one abort line to the system log.
TEST_F(SelfUpdaterTest, UnsafeOrStaleUpdatesAreRefusedAndLogged) {
    // One way to spoil an update: arrange changes the rig and the configuration before the updater
    // is made, and code is the abort code expected in the log line.
    struct Case {
        const char* name;
        std::function<void(testing::UpdateServerRig&, SelfUpdater::Config&)> arrange;
        int code;
    };
    const QList<Case> cases{
        {"bad signature",
         [](auto& r, auto&) {
             // Version and build agree with the offer here, so neither can be the cause of the
             // refusal.
             r.offer("2.1", "345", r.payloadURL(),
                     r.signatureFor("2.1", "345", QByteArray(32, '\x07')));
         },
         UpdateAbortError::signatureInvalid},
        {"old signed payload posing as new",
         [](auto& r, auto&) {
             // The signed message covers version and build, so a signature made for 1.9 (290) does
             // not vouch for the same payload offered as 2.1 (345).
             r.offer("2.1", "345", r.payloadURL(), r.signatureFor("1.9", "290"));
         },
         UpdateAbortError::signatureInvalid},
        {"missing signature",
         [](auto& r, auto&) {
             r.offer("2.1", "345", r.payloadURL());
             // Scripted after the offer, so that the 404 is the last answer set for this path.
             r.server->script(QByteArray(testing::UpdateServerRig::payloadPath) + ".sig",
                              {404, "no", {}});
         },
         UpdateAbortError::signatureMissing},
        {"plain http payload",
         [](auto& r, auto&) {
             r.offer("2.1", "345",
                     "http://127.0.0.1:1" + QString(testing::UpdateServerRig::payloadPath));
         },
         UpdateAbortError::checkFailed},
        {"redirect to another host",
         [](auto& r, auto&) {
             r.offer("2.1", "345", r.payloadURL());
             // The second server would answer with the real payload, so following the redirect
             // would succeed. The check at the end of the loop that it received no request shows
             // that it is not even contacted.
             r.other->script(testing::UpdateServerRig::payloadPath, {200, r.payload, {}});
             r.server->script(
                 testing::UpdateServerRig::payloadPath,
                 {302,
                  {},
                  {{"Location",
                    (r.other->address() + testing::UpdateServerRig::payloadPath).toUtf8()}}});
         },
         UpdateAbortError::redirectRefused},
        {"version not newer", [](auto& r, auto&) { r.offer("2.0", "299", r.payloadURL()); },
         UpdateAbortError::noUpdateFound},
        {"size over the cap",
         [](auto& r, SelfUpdater::Config& config) {
             r.offer("2.1", "345", r.payloadURL());
             // One byte under the real size, the tightest case: a payload of 100 bytes meets a cap
             // of 99.
             config.maxPayloadBytes = r.payload.size() - 1;
         },
         UpdateAbortError::payloadTooLarge},
        {"unwritable folder",
         [](auto& r, SelfUpdater::Config& config) {
             r.offer("2.1", "345", r.payloadURL());
             // A plain file sits where the parent folder would be, so creating a folder below it
             // fails whatever rights the user has.
             QFile blocker(r.folder.filePath("not-a-folder"));
             blocker.open(QIODevice::WriteOnly);
             config.downloadsFolder = blocker.fileName() + "/Updates";
         },
         UpdateAbortError::folderUnwritable},
        {"folder others may enter",
         [](auto& r, SelfUpdater::Config& config) {
             r.offer("2.1", "345", r.payloadURL());
             config.downloadsFolder = r.folder.filePath("Shared");
             QDir().mkpath(config.downloadsFolder);
             // This is mode 0705. The owner can write here, so the refusal comes from the read and
             // enter rights given to others.
             QFile::setPermissions(config.downloadsFolder,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
         },
         UpdateAbortError::folderUnwritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the cases; a line kept from the last one would end the wait
        // below before this check had finished.
        logged.clear();
        // A new copy each time, so a lowered cap or a changed folder does not reach the next case.
        SelfUpdater::Config config = rig.config();
        c.arrange(rig, config);
        const auto updater = makeUpdater(config);
        updater->checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logged.isEmpty(); }, 10000));
        ASSERT_EQ(logged.size(), 1);
        // Compared up to the description, which pins domain and code but leaves the wording free.
        EXPECT_TRUE(logged.first().startsWith(
            QStringLiteral("[Pelicarte] PelicarteUpdater update aborted: "
                           "domain=com.norvanta.pelicarte.updater code=%1 description=")
                .arg(c.code)))
            << logged.first().toStdString();
        EXPECT_EQ(model.state(), State::hidden());
        EXPECT_FALSE(updater->hasReadyUpdate());
        // With nothing ready, installing at quit must do nothing.
        updater->installOnQuit();
        EXPECT_EQ(rig.installed(), testing::UpdateServerRig::oldExecutable);
        EXPECT_TRUE(rig.other->requestedPaths().isEmpty());
    }
}

// The build under test was made without an update key, as any build is by default.
TEST_F(SelfUpdaterTest, ABuildWithoutAKeyFetchesNothingAndRefusesATestSignedUpdate) {
    rig.offer("2.1", "345", rig.payloadURL());
    SelfUpdater::Config config = rig.config();
    config.publicKey = UpdateSignature::builtInPublicKey();
    const auto updater = makeUpdater(config);
    EXPECT_FALSE(updater->updatesEnabled());
    // Version and build are the same in signature and message, so a mismatch there is not what
    // makes verify() fail.
    EXPECT_FALSE(UpdateSignature::verify(
        config.publicKey, rig.signatureFor("2.1", "345"),
        UpdateSignature::signedMessage(
            QCryptographicHash::hash(rig.payload, QCryptographicHash::Sha256), "2.1", "345")));

    updater->start();
    // Read with no wait: start() logs the refusal before it returns.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains("code=2001 description=" + SelfUpdater::updatesOffReason()))
        << logged.first().toStdString();

    QList<UpdateCheckOutcome> outcomes;
    QObject::connect(updater.get(), &SelfUpdater::checkFinished,
                     [&](const UpdateCheckOutcome& outcome) { outcomes.append(outcome); });
    // The outcome also arrives during the call, so a caller must be connected before asking.
    updater->checkForUpdates();
    EXPECT_EQ(outcomes, QList{UpdateCheckOutcome::failed(SelfUpdater::updatesOffReason())});
    // Gives a request time to reach the server before the list is found empty.
    QTest::qWait(200);
    EXPECT_TRUE(rig.server->requestedPaths().isEmpty());
    EXPECT_FALSE(updater->hasReadyUpdate());
    updater->installOnQuit();
    EXPECT_EQ(rig.installed(), testing::UpdateServerRig::oldExecutable);
}

TEST_F(SelfUpdaterTest, ItChecksAtStartAndAgainAtEachInterval) {
    // Not newer than the installed build, so each check ends in one logged abort and the log
    // serves as a count of finished checks.
    rig.offer("2.0", "300", rig.payloadURL());
    SelfUpdater::Config config = rig.config();
    config.checkInterval = std::chrono::milliseconds(300);
    const auto updater = makeUpdater(config);
    updater->start();
    // Three lines need the check at the start and two more, at about 300 and 600 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged.size() >= 3; }, 5000));
    // At least as many, not exactly: another check may have sent its request without having logged
    // its end.
    EXPECT_GE(rig.server->requestedPaths().count(UpdateChecker::manifestPath), logged.size());
    EXPECT_TRUE(logged.first().contains("code=1001")) << logged.first().toStdString();
}

TEST_F(SelfUpdaterTest, AFailedInstallKeepsTheOldExecutableAndHidesTheBanner) {
    rig.offer("2.1", "345", rig.payloadURL());
    const auto updater = makeUpdater(rig.config());
    checkOnce(*updater);
    ASSERT_TRUE(updater->hasReadyUpdate());
    // The download is gone by the time of the install.
    for (const QString& name : QDir(rig.downloads()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(rig.downloads() + "/" + name));

    model.relaunchToInstall();
    EXPECT_EQ(model.state(), State::hidden());
    // A quit is asked for only after the file is in place; after a failure the application keeps
    // running.
    EXPECT_EQ(rig.quits, 0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains("code=4002")) << logged.first().toStdString();
    EXPECT_EQ(rig.installed(), testing::UpdateServerRig::oldExecutable);
    // The failed attempt leaves nothing half-written beside the executable.
    EXPECT_EQ(QDir(rig.folder.filePath("bin")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"pelicarte"});
}

} // namespace
} // namespace pelicarte
