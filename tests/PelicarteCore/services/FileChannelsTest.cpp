#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/services/LocalControlSecret.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"
#include "PelicarteCore/services/SelfScreenshotProtocol.h"
#include "support/JsonText.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

const QString inputOff =
    QStringLiteral("remote-control input is turned off; enable it on the test computer with "
                   "`pelicarte.remoteControlInputEnabled=true` under [General] in "
                   "~/.config/Pelicarte/Pelicarte.conf");

RemoteControlRequest rcRequest(RemoteControlCommand command, const QString& secret = "s3cret") {
    RemoteControlRequest request;
    request.id = "A1";
    request.secret = secret;
    request.command = command;
    return request;
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

// Log entries whose message holds every one of the parts.
qsizetype logEntriesWith(const QStringList& parts) {
    qsizetype count = 0;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
        count += std::all_of(parts.begin(), parts.end(),
                             [&](const QString& part) { return entry.message.contains(part); });
    return count;
}

} // namespace

TEST(RemoteControlProtocol, DecisionOrder) {
    using C = RemoteControlCommand;
    const struct {
        RemoteControlRequest request;
        QString expected;
        bool enabled;
        bool writeEnabled;
        std::optional<QString> rejection;
    } cases[] = {
        {rcRequest(C::state), "s3cret", true, false, std::nullopt},
        {rcRequest(C::type), "s3cret", true, false, inputOff},
        {rcRequest(C::reading), "s3cret", true, false, inputOff},
        {rcRequest(C::openSession), "s3cret", true, false, inputOff},
        {rcRequest(C::type), "s3cret", true, true, std::nullopt},
        // A handed-over link or start only brings the window forward: no input setting needed.
        {rcRequest(C::openLink), "s3cret", true, false, std::nullopt},
        {rcRequest(C::bringForward), "s3cret", true, false, std::nullopt},
        {rcRequest(C::openLink, "wrong"), "s3cret", true, true, "wrong secret"},
        {rcRequest(C::bringForward, "wrong"), "s3cret", true, true, "wrong secret"},
        {rcRequest(C::state, "wrong"), "s3cret", false, true,
         "remote-control surface is turned off"},
        {rcRequest(C::state, "S3CRET"), "s3cret", true, true, "wrong secret"},
        // No expected secret refuses everything, an empty given one included.
        {rcRequest(C::state, ""), "", true, true, "wrong secret"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteControlProtocol::decide(c.request, c.expected, c.enabled, c.writeEnabled)
                      .rejection,
                  c.rejection)
            << RemoteControlCommands::text(c.request.command).toStdString();
}

TEST(RemoteControlProtocol, ReadingIntentFileNamesAndHeartbeat) {
    using R = RemoteControlProtocol::ReadingIntent;
    const struct {
        std::optional<QString> mode;
        std::optional<R> intent;
    } modes[] = {{std::nullopt, R::toggle}, {"", R::toggle},
                 {"Toggle", R::toggle},     {"ON", R::on},
                 {"off", R::off},           {"maybe", std::nullopt}};
    for (const auto& m : modes)
        EXPECT_EQ(RemoteControlProtocol::readingIntent(m.mode), m.intent);

    EXPECT_EQ(RemoteControlProtocol::requestFileName("X"), "rc-req-X.json");
    EXPECT_EQ(RemoteControlProtocol::resultFileName("X"), "rc-res-X.json");
    EXPECT_TRUE(RemoteControlProtocol::isRequestFileName("rc-req-.json"));
    EXPECT_FALSE(RemoteControlProtocol::isRequestFileName("rc-req-X.json.tmp"));
    EXPECT_FALSE(RemoteControlProtocol::isRequestFileName("rc-res-X.json"));

    const QDateTime now = QDateTime::fromSecsSinceEpoch(5000, Qt::UTC);
    EXPECT_TRUE(RemoteControlProtocol::heartbeatShowsAppAlive(now.addSecs(-6), now, 6));
    EXPECT_FALSE(RemoteControlProtocol::heartbeatShowsAppAlive(now.addMSecs(-6500), now, 6));
    EXPECT_TRUE(RemoteControlProtocol::heartbeatShowsAppAlive(now.addSecs(30), now, 6));
    EXPECT_FALSE(RemoteControlProtocol::heartbeatShowsAppAlive(std::nullopt, now, 6));
}

TEST(RemoteControlProtocol, JsonIsCompactSortedAndStrict) {
    RemoteControlResult result;
    result.id = "A1";
    result.error = "wrong secret";
    const QByteArray encoded = RemoteControlProtocol::encode(result);
    EXPECT_EQ(encoded, R"({"error":"wrong secret","id":"A1","ok":false})");
    EXPECT_EQ(RemoteControlProtocol::encode(result), encoded);

    const auto request = RemoteControlProtocol::decodeRequest(
        R"({"id":"A","secret":"s","command":"open-session","index":2,"mode":null,"extra":1})");
    EXPECT_EQ(request.command, RemoteControlCommand::openSession);
    EXPECT_EQ(request.index, 2);
    EXPECT_FALSE(request.mode);
    for (const QByteArray& bad :
         {QByteArray(R"({"id":"A","secret":"s","command":"stop"})"),
          QByteArray(R"({"id":"A","command":"state"})"),
          QByteArray(R"({"id":"A","secret":"s","command":"state","index":"1"})"), QByteArray("[]")})
        EXPECT_THROW(RemoteControlProtocol::decodeRequest(bad), json::DecodeError)
            << bad.constData();
    // A state answer with the reading view closed carries no reading fields at all.
    RemoteControlResult state;
    state.id = "A";
    state.ok = true;
    state.sessions = QList<RemoteControlSessionEntry>{};
    EXPECT_EQ(state.toJson(), objectFrom(R"({"id":"A","ok":true,"sessions":[]})"));
    EXPECT_EQ(RemoteControlProtocol::decodeResult(RemoteControlProtocol::encode(state)), state);
}

// Written straight to bytes, every field of a state answer comes out as Qt writes the same tree.
TEST(RemoteControlProtocol, StateAnswerBytesAreQtsWritingOfItsTree) {
    RemoteControlResult state;
    state.id = "S7";
    state.ok = true;
    state.selectedSession = QStringLiteral("naïve \"quoted\"\tname");
    state.readingOn = true;
    state.readingContent = "transcript";
    state.readingMessageCount = 12;
    state.readingTranscriptRecords = 0;
    state.readingStaleGood = false;
    state.readingRenderTick = -3;
    state.readingHasRendered = true;
    state.readingLastTickMs = 1767100000123;
    state.sessions = QList<RemoteControlSessionEntry>{
        {0, QStringLiteral("build ✓ \\ done\x01"), "work-0", "2F1C", "kc"},
        {1, "plain", std::nullopt, std::nullopt, std::nullopt}};
    const QJsonObject tree{
        {"id", "S7"},
        {"ok", true},
        {"selectedSession", *state.selectedSession},
        {"readingOn", true},
        {"readingContent", "transcript"},
        {"readingMessageCount", 12},
        {"readingTranscriptRecords", 0},
        {"readingStaleGood", false},
        {"readingRenderTick", -3},
        {"readingHasRendered", true},
        {"readingLastTickMs", qint64(1767100000123)},
        {"sessions", QJsonArray{QJsonObject{{"index", 0},
                                            {"title", state.sessions->at(0).title},
                                            {"sessionName", "work-0"},
                                            {"server", "2F1C"},
                                            {"socket", "kc"}},
                                QJsonObject{{"index", 1}, {"title", "plain"}}}}};
    const QByteArray bytes = RemoteControlProtocol::encode(state);
    EXPECT_EQ(bytes, json::compactBytes(tree));
    EXPECT_EQ(state.toJson(), tree);
    EXPECT_EQ(RemoteControlProtocol::decodeResult(bytes), state);
}

TEST(SelfScreenshotProtocol, DecisionAndWindowChoice) {
    const auto shot = [](QString path, bool list = false) {
        return SelfShotRequest{"B", "k", std::move(path), false, std::nullopt, std::nullopt, list};
    };
    const struct {
        SelfShotRequest request;
        bool enabled;
        std::optional<QString> rejection;
    } decisions[] = {
        {shot("", true), true, std::nullopt},
        {shot("rel/x", true), true, std::nullopt},
        {shot("/tmp/Shot.PNG"), true, std::nullopt},
        {shot("shot.png"), true, "output path must be absolute"},
        {shot("/tmp/shot.jpg"), true, "output path must end in .png"},
        {SelfShotRequest{"B", "bad", "x", false, {}, {}, false}, false,
         "self-screenshot feature is turned off"},
        {SelfShotRequest{"B", "bad", "/x.png", false, {}, {}, false}, true, "wrong secret"},
    };
    for (const auto& d : decisions)
        EXPECT_EQ(SelfScreenshotProtocol::decide(d.request, "k", d.enabled).rejection, d.rejection)
            << d.request.outputPath.toStdString();

    const QStringList titles{"Main", "Session build", ""};
    const auto choose = [&](std::optional<QString> title, std::optional<qint64> index) {
        return SelfScreenshotProtocol::chooseWindow(
                   {"B", "k", "/x.png", false, title, index, false}, titles)
            .choice;
    };
    using W = WindowChoice;
    EXPECT_EQ(choose("BUILD", std::nullopt), W{W::Index{1}}.choice);
    EXPECT_EQ(choose("zzz", 0), W{W::NoMatch{titles}}.choice);
    EXPECT_EQ(choose(std::nullopt, 3), W{W::NoMatch{titles}}.choice);
    EXPECT_EQ(choose(std::nullopt, -1), W{W::NoMatch{titles}}.choice);
    EXPECT_EQ(choose(std::nullopt, 2), W{W::Index{2}}.choice);
    EXPECT_EQ(choose("", std::nullopt), W{W::FocusedFallback{}}.choice);
    EXPECT_EQ(choose("", 0), W{W::Index{0}}.choice);

    EXPECT_EQ(SelfScreenshotProtocol::displayTitle(""), "(untitled)");
    EXPECT_EQ(SelfScreenshotProtocol::displayTitle(" "), " ");
    EXPECT_EQ(SelfScreenshotProtocol::noMatchMessage({"B", "k", "/x.png", false, "zzz", 0, false},
                                                     titles),
              "no window matched title containing \u201Czzz\u201D. Available: [0] Main, "
              "[1] Session build, [2] (untitled)");
    EXPECT_EQ(SelfScreenshotProtocol::noMatchMessage({"B", "k", "/x.png", false, {}, 4, false}, {}),
              "no window matched index 4. Available: (none)");
}

TEST(SelfScreenshotProtocol, JsonDefaultsAndNames) {
    const auto request =
        SelfScreenshotProtocol::decodeRequest(R"({"id":"B","secret":"k","outputPath":""})");
    EXPECT_FALSE(request.fullWindow);
    EXPECT_FALSE(request.listWindows);
    EXPECT_EQ(
        request.toJson(),
        objectFrom(
            R"({"id":"B","secret":"k","outputPath":"","fullWindow":false,"listWindows":false})"));
    EXPECT_EQ(SelfScreenshotProtocol::requestFileName("B"), "req-B.json");
    EXPECT_EQ(SelfScreenshotProtocol::resultFileName("B"), "res-B.json");
    EXPECT_FALSE(SelfScreenshotProtocol::isRequestFileName("rq-B.json"));
}

TEST(FileExchangeFolder, FolderAndFilesArePrivate) {
    QTemporaryDir root;
    const QString path = root.filePath("remotecontrol");
    QDir().mkdir(path);
    ::chmod(QFile::encodeName(path).constData(), 0755);
    const FileExchangeFolder folder(path);
    EXPECT_EQ(modeOf(path), 0700u);
    folder.write("rc-req-A.json", "{}");
    EXPECT_EQ(modeOf(path + "/rc-req-A.json"), 0600u);
    EXPECT_EQ(folder.names(), QStringList{"rc-req-A.json"}); // no temporary file left behind

    for (const QString bad : {"", "../x", "a/b", ".hidden"})
        EXPECT_THROW(folder.write(bad, "x"), FileError) << bad.toStdString();

    // A link to a folder elsewhere is refused as the channel's folder.
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(),
                        QFile::encodeName(root.filePath("link")).constData()),
              0);
    EXPECT_THROW(FileExchangeFolder{root.filePath("link")}, FileError);
}

TEST(FileExchangeFolder, ReadsOnlyRegularFilesUpToOneMebibyte) {
    QTemporaryDir root;
    const FileExchangeFolder folder(root.filePath("selfshot"));
    folder.write("big", QByteArray(FileExchangeFolder::maxFileBytes, 'x'));
    EXPECT_EQ(folder.read("big")->size(), FileExchangeFolder::maxFileBytes);
    folder.write("bigger", QByteArray(FileExchangeFolder::maxFileBytes + 1, 'x'));
    EXPECT_FALSE(folder.read("bigger"));
    QFile secret(root.filePath("elsewhere"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("private");
    secret.close();
    ASSERT_EQ(::symlink(QFile::encodeName(secret.fileName()).constData(),
                        QFile::encodeName(folder.path() + "/req-L.json").constData()),
              0);
    EXPECT_FALSE(folder.read("req-L.json"));
    EXPECT_FALSE(folder.read("missing"));
}

TEST(FileExchangeFolder, ServeAnswersOnceAndDropsWhatDoesNotDecode) {
    QTemporaryDir root;
    const FileExchangeFolder folder(root.filePath("remotecontrol"));
    folder.write("rc-req-bad.json", "{not json");
    folder.write("rc-req-A1.json",
                 RemoteControlProtocol::encode(rcRequest(RemoteControlCommand::type)));
    folder.write("other.json", "{}");
    RemoteControlProtocol::serve(folder, "s3cret", true, false, [](const RemoteControlRequest&) {
        ADD_FAILURE() << "a refused request is not carried out";
        return RemoteControlResult{};
    });
    QStringList names = folder.names();
    names.sort();
    EXPECT_EQ(names, (QStringList{"other.json", "rc-res-A1.json"}));
    const auto result = RemoteControlProtocol::decodeResult(*folder.read("rc-res-A1.json"));
    EXPECT_EQ(result.id, "A1");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, inputOff);

    // A client that gets no answer takes its request back.
    auto unanswered = rcRequest(RemoteControlCommand::state);
    unanswered.id = "A2";
    EXPECT_FALSE(RemoteControlProtocol::send(folder, unanswered, std::chrono::milliseconds(30),
                                             std::chrono::milliseconds(10)));
    EXPECT_FALSE(folder.read(RemoteControlProtocol::requestFileName("A2")));

    const auto before = QDateTime::currentDateTimeUtc().addSecs(-1);
    folder.touch(RemoteControlProtocol::heartbeatFileName);
    EXPECT_GE(*folder.modifiedAt(RemoteControlProtocol::heartbeatFileName), before);
}

TEST(LocalControlSecret, MadeOncePrivateAndShared) {
    QTemporaryDir root;
    const QString path = root.filePath("local-control-secret");
    const QString first = LocalControlSecret::fallbackAt(path);
    EXPECT_EQ(first.size(), 64);
    EXPECT_EQ(LocalControlSecret::fallbackAt(path), first);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_NE(LocalControlSecret::fallbackAt(root.filePath("other")), first);
    // A secret file others can read is not trusted.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_EQ(LocalControlSecret::fallbackAt(path), "");
    EXPECT_TRUE(LocalControlSecret::matches(first, first));
    EXPECT_FALSE(LocalControlSecret::matches(first.left(63), first));
    EXPECT_FALSE(LocalControlSecret::matches("", ""));
}

TEST(SelfScreenshotProtocol, ServeAnswersListsAndRefusals) {
    QTemporaryDir root;
    const FileExchangeFolder folder(root.filePath("selfshot"));
    folder.write("req-L.json",
                 RemoteControlProtocol::encode(SelfShotRequest{"L", "k", "", false, {}, {}, true}));
    folder.write("req-W.json", RemoteControlProtocol::encode(
                                   SelfShotRequest{"W", "bad", "/x.png", false, {}, {}, false}));
    SelfScreenshotProtocol::serve(folder, "k", true, [](const SelfShotRequest& request) {
        const auto choice = SelfScreenshotProtocol::chooseWindow(request, {"Main"}).choice;
        EXPECT_TRUE(std::holds_alternative<WindowChoice::List>(choice));
        SelfShotResult result;
        result.ok = true;
        result.windows = QStringList{"Main"};
        return result;
    });
    const auto listed = SelfScreenshotProtocol::decodeResult(*folder.read("res-L.json"));
    EXPECT_EQ(listed.id, "L");
    EXPECT_EQ(listed.windows, QStringList{"Main"});
    const auto refused = SelfScreenshotProtocol::decodeResult(*folder.read("res-W.json"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QString("wrong secret"));
    EXPECT_FALSE(folder.read("req-L.json") || folder.read("req-W.json"));
}

TEST(FileExchangeFolder, RequestsWhoseIdCannotNameAResultAreRefusedBeforeAnything) {
    QTemporaryDir root;
    const FileExchangeFolder folder(root.filePath("remotecontrol"));
    const struct {
        const char* file;
        QString id;
        const char* reason;
    } refused[] = {
        {"rc-req-1.json", "../../outside", "\"..\""},
        {"rc-req-2.json", "a..b", "\"..\""},
        {"rc-req-3.json", QString::fromLatin1("a\0b", 3), "NUL"},
        {"rc-req-4.json", QString(300, u'x'), "312 bytes long"},
    };
    for (const auto& r : refused) {
        auto request = rcRequest(RemoteControlCommand::state);
        request.id = r.id;
        folder.write(r.file, RemoteControlProtocol::encode(request));
    }
    auto longest = rcRequest(RemoteControlCommand::state);
    longest.id = QString(255 - 12, u'y'); // "rc-res-" + id + ".json" fills the name exactly
    folder.write("rc-req-5.json", RemoteControlProtocol::encode(longest));

    QStringList carriedOut;
    RemoteControlProtocol::serve(folder, "s3cret", true, true,
                                 [&](const RemoteControlRequest& request) {
                                     carriedOut.append(request.id);
                                     return RemoteControlResult{};
                                 });
    EXPECT_EQ(carriedOut, QStringList{longest.id});
    EXPECT_EQ(folder.names(), QStringList{RemoteControlProtocol::resultFileName(longest.id)});
    for (const auto& r : refused)
        EXPECT_EQ(logEntriesWith({r.file, folder.path(), r.reason}), 1) << r.file;
}

TEST(FileExchangeFolder, AFolderNamedLikeARequestIsLeftAloneAndLoggedOnce) {
    QTemporaryDir root;
    const FileExchangeFolder folder(root.filePath("selfshot"));
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/req-D.json/inside"));
    folder.write("req-L.json",
                 RemoteControlProtocol::encode(SelfShotRequest{"L", "k", "", false, {}, {}, true}));
    for (int poll = 0; poll < 3; ++poll)
        SelfScreenshotProtocol::serve(folder, "k", true, [](const SelfShotRequest&) {
            SelfShotResult result;
            result.ok = true;
            return result;
        });
    EXPECT_TRUE(folder.read("res-L.json"));
    EXPECT_TRUE(QFileInfo(folder.path() + "/req-D.json").isDir());
    EXPECT_EQ(logEntriesWith({folder.path() + "/req-D.json", "named like a request"}), 1);
}

TEST(LocalControlSecret, AnUnusableFileIsLoggedOnceWithItsReason) {
    QTemporaryDir root;
    const QString good = root.filePath("good");
    ASSERT_EQ(LocalControlSecret::fallbackAt(good).size(), 64);
    const auto plant = [&](const QString& name, const QByteArray& bytes, mode_t mode) {
        QFile file(root.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ::chmod(QFile::encodeName(file.fileName()).constData(), mode);
        return file.fileName();
    };
    const QString secret = QByteArray(64, 'a');
    const QString foreign = plant("foreign", secret.toLatin1(), 0600);
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    const QString link = root.filePath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(), QFile::encodeName(link).constData()),
              0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {plant("open", secret.toLatin1(), 0640), "its mode is 0640"},
        {link, "symbolic link"},
        {foreign, "belongs to another user (uid 65534)"},
        {plant("empty", "", 0600), "it is empty"},
        {plant("short", "abc\n", 0600), "64 characters"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalControlSecret::fallbackAt(c.path), "");
        EXPECT_EQ(LocalControlSecret::fallbackAt(c.path), "");
        EXPECT_EQ(logEntriesWith({c.path, c.reason}), 1) << c.reason;
    }
    EXPECT_EQ(logEntriesWith({good}), 0);
}
