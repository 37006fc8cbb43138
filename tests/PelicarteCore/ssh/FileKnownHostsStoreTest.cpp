/*
 * Drives a known-hosts store through its calls and compares the results with the raw bytes of its
 * file, a JSON object from "host:port" to fingerprint. Each test has its own temporary folder, so
 * a path is all that store objects and the helpers below share. Files that can't be read or
 * understood are planted first, and the store is then expected to throw rather than to act as if
 * it held no pins.
 */
#include "PelicarteCore/ssh/FileKnownHostsStore.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/FileSystem.h"
#include "support/PlantedFifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// A file that can't be opened reads as empty bytes, so a comparison with expected text fails
// instead of throwing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates, so each call replaces the whole file. A failed ASSERT_TRUE leaves
// only this helper; the calling test goes on, already marked as failed.
void writeContents(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(FileKnownHostsStore, KeepsOnePinPerExactHostAndPort) {
    const QTemporaryDir dir;
    // Neither folder exists yet: the first lookup must find no pin without throwing, and the first
    // trust must create the folders.
    const QString path = dir.filePath(QStringLiteral("nested/folder/known-hosts.json"));
    FileKnownHostsStore store(path);
    EXPECT_EQ(store.fingerprint(QStringLiteral("Host.example"), 22), std::nullopt);

    store.trust(QStringLiteral("Host.example"), 22, QStringLiteral("SHA256:one"));
    store.trust(QStringLiteral("Host.example"), 22, QStringLiteral("SHA256:two"));
    store.trust(QStringLiteral("Host.example"), 2222, QStringLiteral("SHA256:port"));
    EXPECT_EQ(store.fingerprint(QStringLiteral("Host.example"), 22), QStringLiteral("SHA256:two"));
    EXPECT_EQ(store.fingerprint(QStringLiteral("host.example"), 22), std::nullopt);

    // A second store object reads what the first wrote: sorted, pretty, nothing else.
    EXPECT_EQ(FileKnownHostsStore(path).fingerprint(QStringLiteral("Host.example"), 2222),
              QStringLiteral("SHA256:port"));
    // The keys sort as text, and "Host.example:22" comes first as the prefix of
    // "Host.example:2222". The one entry for port 22 shows that the second trust replaced the
    // first.
    EXPECT_EQ(contents(path), "{\n    \"Host.example:22\": \"SHA256:two\",\n"
                              "    \"Host.example:2222\": \"SHA256:port\"\n}\n");
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST(FileKnownHostsStore, RevokeAlwaysRewritesTheFile) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("known-hosts.json"));
    FileKnownHostsStore store(path);
    // There is neither a pin nor a file here. The revoke must still write an empty object, which
    // parses, unlike the empty bytes of a missing file.
    store.revoke(QStringLiteral("never"), 22);
    EXPECT_EQ(json::parse(contents(path)), QJsonObject());

    store.trust(QStringLiteral("a"), 22, QStringLiteral("SHA256:a"));
    store.revoke(QStringLiteral("a"), 22);
    EXPECT_EQ(store.fingerprint(QStringLiteral("a"), 22), std::nullopt);
}

TEST(FileKnownHostsStore, AMalformedFileFailsEveryOperationAndIsLeftAlone) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("known-hosts.json"));
    // The three fail at different depths: text that isn't JSON, JSON that isn't an object, and an
    // object whose pin is a number instead of a string.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("[]"), QByteArray("{\"a:22\": 5}")}) {
        writeContents(path, bad);
        FileKnownHostsStore store(path);
        EXPECT_ANY_THROW(store.fingerprint(QStringLiteral("a"), 22)) << bad.constData();
        EXPECT_ANY_THROW(store.trust(QStringLiteral("a"), 22, QStringLiteral("SHA256:x")));
        EXPECT_ANY_THROW(store.revoke(QStringLiteral("a"), 22));
        // A trust or revoke that started over from an empty set would wipe out pins that could
        // still be recovered by hand.
        EXPECT_EQ(contents(path), bad);
    }
}

// The refusal names the file, whatever broke it: truncated text, a folder or a FIFO in its place
// (the FIFO refused at once, not waited on).
TEST(FileKnownHostsStore, ABrokenFileIsNamedInTheError) {
    const QTemporaryDir dir;
    const QString truncated = dir.filePath(QStringLiteral("truncated.json"));
    writeContents(truncated, "{\"a:22\": \"SHA256:");
    const QString folder = dir.filePath(QStringLiteral("folder.json"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifoPath = dir.filePath(QStringLiteral("fifo.json"));
    const pelicarte::testing::PlantedFifo fifo(fifoPath);
    ASSERT_TRUE(fifo.made());
    for (const QString& path : {truncated, folder, fifoPath}) {
        try {
            FileKnownHostsStore(path).fingerprint(QStringLiteral("a"), 22);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what())
                            .startsWith("The known-hosts file at " + path + " is unreadable: "))
                << error.what();
            // Only the FIFO must also carry this text; for the other two, the wording after the
            // prefix is left open.
            if (path == fifoPath) {
                EXPECT_TRUE(QString::fromUtf8(error.what()).contains(filesystem::openAsRegularFile))
                    << error.what();
            }
        }
    }
}
