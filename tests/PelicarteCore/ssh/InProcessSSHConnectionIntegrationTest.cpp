/*
 * Runs the in-process SSH connection against a server started for each test, and checks it from
 * several sides: what calls return or throw, what the pin file and the diagnostic log hold, and
 * which sockets and files stay open. Tests get a login and a pin file from the fixture, open a
 * connection, and drive its asynchronous calls to their end with runTask. The log is shared by the
 * whole process, so tests that look for lines in it clear it first. Expected errors are turned
 * into values by small helpers, so that their kind and text can be compared.
 */
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/ssh/FileKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"

#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/ThreadCensus.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <vector>

using namespace pelicarte;
using pelicarte::testing::openDescriptors;
using pelicarte::testing::runProgram;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;

namespace {

// GoogleTest builds a new fixture for each test, so pins made in one are not seen by the next.
class InProcessSSHConnectionIntegration : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // Built anew at each call, so a test can change the host, port or key in its copy without
    // touching later logins.
    SSHConnectionParameters keyLogin() const {
        return {server.host(), server.port(), server.keyUser(),
                SSHConnectionParameters::PrivateKeyBytes{server.clientPrivateKey(), std::nullopt},
                std::nullopt};
    }

    // All connections of a test share one set of pins: the first to an endpoint pins its key, and
    // later ones must match it.
    std::shared_ptr<InProcessSSHConnection> open(InProcessSSHConnection::Options options = {}) {
        return runTask(InProcessSSHConnection::open(keyLogin(), knownHosts, options));
    }

    // Only an SSHError is turned into a value; an exception of another type passes through and
    // fails the test. If the connection opens after all, the failure is recorded and an empty
    // error returned, so the caller still has something to compare.
    SSHError openFailure(const SSHConnectionParameters& parameters,
                         InProcessSSHConnection::Options options = {}) {
        try {
            runTask(InProcessSSHConnection::open(parameters, knownHosts, options));
        } catch (const SSHError& error) {
            return error;
        }
        ADD_FAILURE() << "the connection should fail";
        return SSHError::other({});
    }

    bool logged(const QString& category, const QString& message) const {
        return linesLogged(category, message) > 0;
    }

    // Both texts must match in full. Each match adds one, as true counts as 1 in the sum.
    int linesLogged(const QString& category, const QString& message) const {
        int lines = 0;
        for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
            lines += entry.category == category && entry.message == message;
        return lines;
    }

    // The server reached by a name whose first address is ::1, where it does not listen.
    SSHConnectionParameters namedLogin() const {
        SSHConnectionParameters login = keyLogin();
        login.hostname = name;
        return login;
    }

    // Resolves the test's name to ::1 first, then 127.0.0.1.
    class Ipv6FirstResolver final : public HostAddressResolving {
    public:
        std::vector<QString> addresses(const QString& hostname) const override {
            return hostname == name
                       ? std::vector<QString>{QStringLiteral("::1"), QStringLiteral("127.0.0.1")}
                       : std::vector<QString>{};
        }
    };

    static InProcessSSHConnection::Options ipv6First() {
        InProcessSSHConnection::Options options;
        options.addressResolver = std::make_shared<Ipv6FirstResolver>();
        return options;
    }

    // Static, because the nested resolver has no fixture object to ask for it. The .test domain is
    // reserved, so public DNS has no host of this name.
    static inline const QString name = QStringLiteral("fresh-box.test");

    SshServer server;
    QTemporaryDir folder;
    // Declared after the folder, because members are initialized in order and this one needs the
    // folder's path.
    std::shared_ptr<FileKnownHostsStore> knownHosts =
        std::make_shared<FileKnownHostsStore>(folder.filePath(QStringLiteral("known-hosts.json")));
};

// The command serves only to label the failure when nothing is thrown.
SSHError failureOf(const std::function<void()>& run, const QString& command) {
    try {
        run();
    } catch (const SSHError& error) {
        return error;
    }
    ADD_FAILURE() << "the command should fail: " << command.toStdString();
    return SSHError::other({});
}

SSHError commandFailure(InProcessSSHConnection& connection, const QString& command) {
    return failureOf([&] { runTask(connection.runCommand(command)); }, command);
}

SSHError streamFailure(InProcessSSHConnection& connection, const QString& command) {
    return failureOf(
        [&] {
            runTask(connection.streamCommandOutput(command, SSHConnection::defaultOutputCeiling,
                                                   [](const QByteArray&) {}));
        },
        command);
}

// Port 0 lets the system choose a free port. The listener is destroyed on return, so a later
// connection to that port is refused at once instead of waiting for a time-out.
int closedPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// The TCP_NODELAY setting of each of this process's sockets connected to the port.
std::vector<int> noDelayOfSocketsTo(int port) {
    std::vector<int> settings;
    // Qt lists sockets under System, not under Files, so without that filter the entries wanted
    // here would be left out.
    for (const QString& entry :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = entry.toInt();
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // Fails for descriptors that aren't sockets and for sockets without a peer, such as
        // listening ones, which are skipped.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        // Ports are stored in network byte order, hence ntohs. Another address family gives -1,
        // which matches no port.
        const int peerPort =
            peer.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in&>(peer).sin_port)
            : peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(peer).sin6_port)
                                         : -1;
        int noDelay = -1;
        socklen_t size = sizeof noDelay;
        if (peerPort == port && ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) == 0)
            settings.push_back(noDelay);
    }
    return settings;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. A missing file
// gives 0, which can't pass for 0600.
unsigned mode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(InProcessSSHConnectionIntegration, PinsTheFirstHostKeyAndRefusesAChangedOne) {
    DiagnosticLog::shared().clear();
    const QString endpoint = server.host() + ':' + QString::number(server.port());
    const QString firstKey = server.hostKeyFingerprint();
    auto connection = open();
    EXPECT_TRUE(runTask(connection->runCommand(QStringLiteral("echo hello"))).endsWith("hello\n"));
    EXPECT_EQ(connection->endpointKey(), endpoint);
    runTask(connection->close());
    // A second close must end quietly: an exception from it would fail the test.
    runTask(connection->close());

    // Comparing the whole object, not just one entry, shows that the connection wrote this pin and
    // no other.
    const QJsonObject pins =
        json::object(json::parse(fileContents(knownHosts->filePath())), u"pins");
    EXPECT_EQ(pins, QJsonObject({{endpoint, firstKey}}));
    EXPECT_TRUE(logged(QStringLiteral("hostkey"), QStringLiteral("Pinned host key for ") +
                                                      endpoint + " on first connect (" + firstKey +
                                                      ")"));

    // The endpoint stays the same while the server now presents another key, so its fingerprint
    // has to be read again.
    server.restart(true);
    const QString newKey = server.hostKeyFingerprint();
    EXPECT_EQ(openFailure(keyLogin()), SSHError::hostKeyMismatch(firstKey, newKey));
    EXPECT_TRUE(logged(QStringLiteral("hostkey"), QStringLiteral("Host key for ") + endpoint +
                                                      " CHANGED \u2014 refusing (trusted " +
                                                      firstKey + ", server presented " + newKey +
                                                      ")"));
    // The refusal must leave the old pin in place. If it stored the new key, the next attempt
    // would connect without a word about the change.
    EXPECT_EQ(knownHosts->fingerprint(server.host(), server.port()), firstKey);

    // Once the user accepts the new identity, the next connection pins it.
    knownHosts->revoke(server.host(), server.port());
    runTask(open()->close());
    EXPECT_EQ(knownHosts->fingerprint(server.host(), server.port()), newKey);
}

// As ssh(1) does, a name's addresses are tried in turn: a first one that refuses, or accepts and
// never greets, gives way to the next; the key is pinned under the name, not the address.
TEST_F(InProcessSSHConnectionIntegration, TriesEachAddressOfTheNameInTurn) {
    const QString endpoint = name + ':' + QString::number(server.port());
    QTcpServer silent;
    // In the first round nothing listens on ::1 at this port, so the connection is refused. In the
    // second, a listener there accepts but sends no SSH greeting, so the attempt has to time out.
    // The refusing round must come first, as the listener stays up once started.
    for (const bool firstAccepts : {false, true}) {
        if (firstAccepts) {
            ASSERT_TRUE(silent.listen(QHostAddress::LocalHostIPv6, server.port()));
        }
        DiagnosticLog::shared().clear();
        // Drops the pin of the round before, so that each round pins the name afresh.
        knownHosts->revoke(name, server.port());
        auto connection =
            runTask(InProcessSSHConnection::open(namedLogin(), knownHosts, ipv6First()));
        EXPECT_TRUE(
            runTask(connection->runCommand(QStringLiteral("echo hello"))).endsWith("hello\n"));
        EXPECT_EQ(connection->endpointKey(), endpoint);
        runTask(connection->close());

        EXPECT_EQ(knownHosts->fingerprint(name, server.port()), server.hostKeyFingerprint());
        EXPECT_EQ(knownHosts->fingerprint(server.host(), server.port()), std::nullopt);
        int failedAddresses = 0;
        for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
            failedAddresses += entry.message.startsWith(QStringLiteral("connect to ") + endpoint);
        EXPECT_EQ(failedAddresses, 1) << firstAccepts;
        if (firstAccepts) {
            // The line gives the address once, after "at", while the reason itself speaks of the
            // name.
            EXPECT_TRUE(logged(QStringLiteral("ssh-client"),
                               QStringLiteral("connect to ") + endpoint +
                                   QStringLiteral(" at ::1 failed: Timeout connecting to ") +
                                   name));
        }
    }
}

// When no address answers, the caller gets what one unanswered address gives, naming the server
// by the name it was given; each address is logged once.
TEST_F(InProcessSSHConnectionIntegration, EveryAddressFailingGivesTheErrorOfOne) {
    // This login has a single address and no listener, so its error is the reference for the named
    // login below.
    SSHConnectionParameters direct = keyLogin();
    direct.port = closedPort();
    const SSHError alone = openFailure(direct);
    ASSERT_EQ(alone.kind(), SSHError::Kind::unreachable);

    DiagnosticLog::shared().clear();
    SSHConnectionParameters named = direct;
    named.hostname = name;
    // Same port and same underlying text, with only the host differing: the error for two failed
    // addresses must not list them or join their reasons.
    EXPECT_EQ(openFailure(named, ipv6First()),
              SSHError::unreachable(name, direct.port, alone.underlying()));
    const QString endpoint = name + ':' + QString::number(direct.port);
    for (const char* address : {"::1", "127.0.0.1"})
        EXPECT_EQ(linesLogged(QStringLiteral("ssh-client"),
                              QStringLiteral("connect to ") + endpoint + QStringLiteral(" at ") +
                                  QString::fromLatin1(address) + QStringLiteral(" failed: ") +
                                  alone.underlying()),
                  1)
            << address;

    // A name that does not resolve is the library's to describe, as before.
    SSHConnectionParameters unknown = keyLogin();
    // The .invalid domain is reserved and never resolves. The default options apply here, not the
    // test's own resolver.
    unknown.hostname = QStringLiteral("no-such-host.invalid");
    const SSHError unresolved = openFailure(unknown);
    EXPECT_EQ(unresolved.kind(), SSHError::Kind::unreachable);
    EXPECT_TRUE(unresolved.underlying().startsWith(
        QStringLiteral("Failed to resolve hostname no-such-host.invalid")))
        << unresolved.underlying().toStdString();
}

TEST_F(InProcessSSHConnectionIntegration, AddressesTriedLeaveNoDescriptorOpen) {
    SSHConnectionParameters unanswered = namedLogin();
    unanswered.port = closedPort();
    const auto connectOnce = [&] {
        runTask(
            runTask(InProcessSSHConnection::open(namedLogin(), knownHosts, ipv6First()))->close());
        openFailure(unanswered, ipv6First());
    };
    connectOnce(); // the library's first use opens what it keeps for the process
    const qsizetype before = openDescriptors();
    // Repeating makes a loss add up: one descriptor kept for each refused address would be three a
    // round, nine in all.
    for (int i = 0; i < 3; ++i)
        connectOnce();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(InProcessSSHConnectionIntegration, TheSocketSendsSmallWritesWithoutDelay) {
    auto connection = open();
    // Must be read while the connection is open, since a closed socket is no longer listed.
    const std::vector<int> settings = noDelayOfSocketsTo(server.port());
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(settings.empty());
    for (const int noDelay : settings)
        EXPECT_NE(noDelay, 0);
    runTask(connection->close());
}

// The byte written by printf as \377 is 0xFF, which never occurs in valid UTF-8, so output
// returned as text has U+FFFD in its place.
TEST_F(InProcessSSHConnectionIntegration, CommandsMergeOutputAndReportTheirExitStatus) {
    auto connection = open();
    // The two lines may arrive in either order, so each is looked for by itself.
    const QString merged =
        runTask(connection->runCommand(QStringLiteral("echo out; echo err >&2")));
    EXPECT_TRUE(merged.contains(QStringLiteral("out\n")) &&
                merged.contains(QStringLiteral("err\n")))
        << merged.toStdString();
    // Login scripts on a server may add lines of their own; the command's bytes end the output.
    EXPECT_TRUE(runTask(connection->runCommand(QStringLiteral("printf 'a\\377b'")))
                    .endsWith(QStringLiteral("a\uFFFDb")));
    // The error carries the status sentence and not the printed x. The exit runs inside sh -c, so
    // it ends that child shell only.
    EXPECT_EQ(
        commandFailure(*connection, QStringLiteral("sh -c 'echo x; exit 1'")),
        SSHError::remoteCommandFailed(1, QStringLiteral("Remote command exited with status 1.")));
    // Larger output than one read step, intact and in order.
    const QString big = runTask(connection->runCommand(QStringLiteral("seq 1 50000")));
    // The numbers 1 to 50000 with their line ends make 288894 bytes. Comparing them all would show
    // a lost, doubled or swapped part.
    QString expected;
    for (int i = 1; i <= 50000; ++i)
        expected += QString::number(i) + QLatin1Char('\n');
    EXPECT_TRUE(big.endsWith(expected));
    runTask(connection->close());
}

// A streamed output is taken in pieces while the command still runs: the first comes before the
// command's second half is printed, and the pieces make the output. Its ceiling and exit status
// hold as for a whole read.
TEST_F(InProcessSSHConnectionIntegration, AStreamedOutputComesInPiecesBeforeItsEnd) {
    auto connection = open();
    QByteArray taken;
    int pieces = 0;
    bool secondHalfBeforeFirstPiece = false;
    // The remote command creates this file, and the test looks for it directly on disk, as the
    // server's folder is reachable from here.
    const QString marker = server.directory() + QStringLiteral("/second-half");
    // Only the first piece checks for the marker; later ones may well arrive after it has been
    // created.
    const auto take = [&](const QByteArray& piece) {
        if (pieces++ == 0)
            secondHalfBeforeFirstPiece = QFile::exists(marker);
        taken += piece;
    };
    // The one-second sleep gives the first piece time to arrive before the marker appears. The
    // ceiling of 1 << 20 is 1048576 bytes, well above the 228894 that the numbers up to 40000
    // take.
    runTask(connection->streamCommandOutput(
        QStringLiteral("seq 1 20000; sleep 1; touch '%1'; seq 20001 40000").arg(marker), 1 << 20,
        take));
    EXPECT_GE(pieces, 2);
    EXPECT_FALSE(secondHalfBeforeFirstPiece);
    QByteArray expected;
    for (int i = 1; i <= 40000; ++i)
        expected += QByteArray::number(i) + '\n';
    EXPECT_TRUE(taken.endsWith(expected));

    // This call and its endless output go on adding to the same buffer and counter, so the checks
    // on those must stay above it.
    EXPECT_THROW(runTask(connection->streamCommandOutput(QStringLiteral("yes"), 100000, take)),
                 SSHError);
    EXPECT_EQ(
        streamFailure(*connection, QStringLiteral("sh -c 'echo x; exit 1'")),
        SSHError::remoteCommandFailed(1, QStringLiteral("Remote command exited with status 1.")));
    runTask(connection->close());
}

// A reply that comes in many packets, one line each, crosses to its caller whole, in order and
// at once, when it ends within the gathering: the caller's thread wakes once for it, not once a
// packet.
TEST_F(InProcessSSHConnectionIntegration, AReplyInManyPacketsReachesItsCallerWholeAtOnce) {
    InProcessSSHConnection::Options options;
    // The forty pauses of 0.01 seconds add up to about 0.4 seconds, so the reply ends long before
    // 30 seconds of gathering are over. With a very short gathering it could arrive in several
    // pieces.
    options.replyGatherSeconds = 30;
    auto connection = open(options);
    QList<QByteArray> pieces;
    runTask(connection->streamCommandOutput(
        QStringLiteral("i=0; while [ $i -lt 40 ]; do echo line-$i; sleep 0.01; i=$((i+1)); done"),
        1 << 20, [&](const QByteArray& piece) { pieces.append(piece); }));
    QByteArray expected;
    for (int i = 0; i < 40; ++i)
        expected += "line-" + QByteArray::number(i) + '\n';
    // Stops the test here if nothing arrived, because first() may not be called on an empty list.
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_TRUE(pieces.first().endsWith(expected)) << pieces.first().toStdString();
    // The reply after it ends as promptly: nothing of the first is left to wait for.
    EXPECT_TRUE(runTask(connection->runCommand(QStringLiteral("echo next"))).endsWith("next\n"));
    runTask(connection->close());
}

TEST_F(InProcessSSHConnectionIntegration, AStalledCommandEndsAtTheBound) {
    // The first option is the bound on a command, here 2 seconds. The command would sleep for 20,
    // so it can't finish before the bound, and the expected error states the same 2.0.
    auto connection = open(InProcessSSHConnection::Options{2.0});
    EXPECT_EQ(commandFailure(*connection, QStringLiteral("sleep 20")),
              SSHConnection::commandTimedOut(2.0));
    runTask(connection->close());
}

TEST_F(InProcessSSHConnectionIntegration, ACancelledCommandLeavesTheSessionUsable) {
    auto connection = open();
    CancellationToken cancellation;
    // The timer fires from this thread's event loop, so it can only go off while runTask below is
    // waiting. The lambda holds its own copy of the token, and cancelling that copy must reach the
    // one handed to the command.
    QTimer::singleShot(300, [cancellation] { cancellation.cancel(); });
    EXPECT_THROW(runTask(connection->runCommand(QStringLiteral("sleep 20"), cancellation)),
                 CancellationError);
    // Uses the same connection, not a new one: cancelling may end the command but not the session
    // beneath it.
    EXPECT_TRUE(runTask(connection->runCommand(QStringLiteral("echo still here")))
                    .endsWith("still here\n"));
    runTask(connection->close());
}

TEST_F(InProcessSSHConnectionIntegration, UploadsWritePrivateFilesAndTruncate) {
    auto connection = open();
    const QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("source"));
    const QString target = server.directory() + QStringLiteral("/uploaded");
    QByteArray large(300 * 1024, '\0');
    // As 7 and 256 share no factor, i * 7 cut to one byte runs through all 256 values before it
    // repeats; at i = 37, for example, 259 becomes 3. Zero bytes and bytes above 127 are thus sent
    // too, and treating the file as text would show.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);
    // The order matters: the 307200-byte file goes up first, then 5 bytes to the same target.
    // Without truncation the rest of the large file would remain after "short".
    for (const QByteArray& content : {large, QByteArray("short")}) {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out what QFile still buffers; otherwise the upload could read an
        // incomplete file.
        file.close();
        runTask(connection->uploadFile(source, target));
        EXPECT_EQ(fileContents(target), content);
    }
    EXPECT_EQ(mode(target), 0600u);

    // Only the start of the message is compared, as the reason after it is not fixed by this test.
    try {
        runTask(connection->uploadFile(local.filePath(QStringLiteral("missing")), target));
        ADD_FAILURE() << "a missing local file cannot be uploaded";
    } catch (const SSHError& error) {
        EXPECT_TRUE(error.rawMessage().startsWith(
            QStringLiteral("Couldn't read the local file to upload: ")));
    }
    try {
        // The local file still exists and can be read, so this failure comes from the server's
        // side.
        runTask(connection->uploadFile(source, QStringLiteral("/no/such/folder/file")));
        ADD_FAILURE() << "a missing remote folder fails";
    } catch (const SSHError& error) {
        EXPECT_TRUE(error.rawMessage().startsWith(
            QStringLiteral("Couldn't write the file to the server over SFTP: ")));
    }
    runTask(connection->close());
}

TEST_F(InProcessSSHConnectionIntegration, RefusedLoginsAndUnusableKeys) {
    const QString password = SshServer::accountPassword();
    const QString user = SshServer::ensurePasswordAccount();
    SSHConnectionParameters login{server.host(), server.port(), user,
                                  SSHConnectionParameters::Password{password}, std::nullopt};
    // The right password must work first; otherwise the refusal below could have another cause
    // than the wrong one.
    runTask(runTask(InProcessSSHConnection::open(login, knownHosts))->close());

    login.authentication = SSHConnectionParameters::Password{QStringLiteral("wrong")};
    EXPECT_EQ(openFailure(login).kind(), SSHError::Kind::authenticationFailed);

    SSHConnectionParameters nobodyListens = keyLogin();
    nobodyListens.port = 1;
    EXPECT_EQ(openFailure(nobodyListens).kind(), SSHError::Kind::unreachable);

    const QString unsupported = QStringLiteral(
        "This private key type isn't supported. Please use an ed25519 key: ssh-keygen -t ed25519 "
        "(RSA and ECDSA keys aren't supported).");
    const QString rsa = QStringLiteral(
        "This looks like an RSA key, which today's SSH servers no longer accept from our "
        "connection (they require a newer signature than our SSH library can produce). Please use "
        "an ed25519 key instead: ssh-keygen -t ed25519");
    const QTemporaryDir keys;
    // RSA has a sentence of its own, while ECDSA and an ed25519 key locked with a passphrase share
    // the general one.
    const struct {
        QStringList arguments;
        QString sentence;
    } cases[] = {
        {{QStringLiteral("-t"), QStringLiteral("rsa"), QStringLiteral("-b"), QStringLiteral("2048"),
          QStringLiteral("-N"), QString()},
         rsa},
        {{QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-N"), QString()},
         unsupported},
        {{QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
          QStringLiteral("secret")},
         unsupported},
    };
    // Each key gets a file name of its own, since ssh-keygen asks before it overwrites an existing
    // file and nobody is there to answer.
    int index = 0;
    for (const auto& c : cases) {
        const QString path = keys.filePath(QString::number(index++));
        runProgram(QStringLiteral("ssh-keygen"),
                   QStringList{QStringLiteral("-q"), QStringLiteral("-f"), path} + c.arguments);
        SSHConnectionParameters withKey = keyLogin();
        // Only the key changes. Host, port and user are those of the login that works, so the
        // error must be about the key.
        withKey.authentication =
            SSHConnectionParameters::PrivateKeyBytes{fileContents(path), std::nullopt};
        EXPECT_EQ(openFailure(withKey), SSHError::other(c.sentence))
            << c.arguments.join(' ').toStdString();
    }
}

// An endless producer would never end without the ceiling: the read stops once it is passed.
TEST_F(InProcessSSHConnectionIntegration, OutputPastTheCeilingStopsTheRead) {
    auto connection = open();
    // Exactly 5 bytes under a ceiling of 5 are still allowed; the 6 bytes further down are
    // refused. The limit itself is therefore part of the permitted range.
    EXPECT_EQ(runTask(connection->runCommandWithOutputCeiling(QStringLiteral("printf 12345"), 5)),
              QStringLiteral("12345"));
    try {
        runTask(connection->runCommandWithOutputCeiling(QStringLiteral("yes"), 100000));
        ADD_FAILURE() << "no error";
    } catch (const SSHError& error) {
        EXPECT_EQ(error.rawMessage(), SSHConnection::outputCeilingExceeded(100000).rawMessage());
    }
    EXPECT_THROW(
        runTask(connection->runCommandWithOutputCeiling(QStringLiteral("printf 123456"), 5)),
        SSHError);
    // Two reads have been stopped by now, and the session must still run a further command and
    // return its output.
    EXPECT_TRUE(runTask(connection->runCommand(QStringLiteral("echo still here")))
                    .endsWith(QStringLiteral("still here\n")));
    runTask(connection->close());
}
