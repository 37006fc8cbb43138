/*
 * Drives the add-server sheet through its own widgets against SSH servers and mute ports on
 * loopback addresses, then checks the texts shown, the buttons enabled and what was saved or
 * filed. A case starts its server, builds an AddServerRig, opens a sheet, types the server's
 * details into the fields and clicks. A click merely starts the work, so the helpers spin the
 * event loop until the sheet has a result, and the checks follow. The rig's connections and time
 * limits are copied when a sheet opens and have to be set before that. The sheet's callbacks point
 * into the rig, so the rig is declared first and destroyed last.
 */
#include "AddServerRig.h"

#include "PelicarteCore/process/SystemCommandExecution.h"
#include "PelicarteCore/services/SSHConfigHostKey.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/ssh/DeviceKeyFileStore.h"
#include "PelicarteCore/ssh/SystemSSHConnection.h"
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/servers/views/EmptyStateView.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroTimer>

#include <pwd.h>
#include <sys/stat.h>

namespace pelicarte {
namespace {

using namespace testing;

// Asks the password database rather than $HOME, so the answer is the home of the account that
// signs in, whoever runs the test. The entry lies in storage that the next lookup may overwrite,
// hence the copy into a QString at once. An unknown account gives an empty string.
QString passwordHome() {
    const passwd* const entry = getpwnam(SshServer::passwordUser().toLocal8Bit().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

// Drops the file type and keeps the permission bits together with setuid, setgid and sticky: a
// directory whose st_mode is 040700 gives 0700, while one with the sticky bit gives 01700 and
// fails a comparison with 0700.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(path.toLocal8Bit().constData(), &info);
    return info.st_mode & 07777;
}

// Leaves the password out, because install() types it: the same account can then be tried with a
// right and a wrong password.
void fillPasswordAccount(AddServerView* sheet, const SshServer& server) {
    setText(sheet, "hostnameField", server.host());
    setText(sheet, "portField", QString::number(server.port()));
    setText(sheet, "usernameField", SshServer::passwordUser());
}

// Returns once the button has its idle caption back, which says that the installation ended, not
// that it succeeded; callers look at installResult() or the failure block. The ASSERT leaves this
// helper alone, so the calling test goes on after a disabled button.
void install(AddServerView* sheet, const QString& password) {
    setText(sheet, "passwordField", password);
    QPushButton* const installButton = button(sheet, "installKeyButton");
    ASSERT_TRUE(installButton->isEnabled());
    installButton->click();
    // The caption has to change within click() itself. If it changed later, the wait below would
    // find the idle caption at once and return before the installation had begun.
    EXPECT_EQ(installButton->text(), "Installing…");
    EXPECT_TRUE(QTest::qWaitFor(
        [installButton] { return installButton->text() == QStringLiteral("Install key now"); },
        90000));
}

// A newcomer installs the device key on the loopback server with the account's password and
// saves; the proof follows the fields.
TEST(AddServerIntegration, InstallingTheKeyWithAPasswordProvesANewServer) {
    SshServer::ensurePasswordAccount();
    SshServer server;
    server.start();
    AddServerRig rig;
    // Trimmed, because it is compared further down with whole lines split at '\n', which carry no
    // line end.
    const QString keyLine = rig.fixture.deviceKey().publicKeyOpenSSH().get().trimmed();
    // An empty key would make the later count meaningless: a file "a\n" splits into "a" and "", so
    // the empty string would be found exactly once.
    ASSERT_FALSE(keyLine.isEmpty());
    // The newcomer starts from the first-run card of a window.
    QWidget window;
    auto* const bus = new WindowEventBus(&window);
    // Collects the payload of each sidebar request, so that saving can be seen to ask for the new
    // server once and no more.
    QList<QVariantMap> requests;
    QObject::connect(bus, &WindowEventBus::openSidebar,
                     [&requests](const QVariantMap& info) { requests.append(info); });
    // The card opens the sheet itself here, so it gets the rig's environment directly instead of
    // the test calling rig.open().
    EmptyStateView::Environment environment;
    environment.sheet = rig.environment();
    auto* const card =
        new EmptyStateView(addServerServices(*rig.model), *bus, &window, environment);
    window.resize(900, 700);
    card->resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    child<QPushButton>(card, QStringLiteral("addFirstServerButton"))->click();
    // A QPointer turns null when the sheet is deleted, which the last check waits for. Sheets from
    // rig.open() differ: they have delete-on-close switched off and belong to the test.
    QPointer<AddServerView> sheet = card->addServerSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    fillPasswordAccount(sheet.get(), server);
    EXPECT_EQ(labelText(sheet.get(), "installHint"), "Install the key before saving.");

    install(sheet.get(), SshServer::accountPassword());
    // The optional is tested before it is dereferenced, and value_or() lets the message be built
    // even when no result arrived.
    ASSERT_TRUE(sheet->installResult() && sheet->installResult()->succeeded)
        << sheet->installResult().value_or(InstallResult{}).headline.toStdString();
    EXPECT_EQ(labelText(sheet.get(), "installSuccess"), "Key installed. You can Save now.");
    // A success empties the password field, whereas a refused password stays there to be
    // corrected, as the next test checks.
    EXPECT_TRUE(field(sheet.get(), "passwordField")->text().isEmpty());
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());

    // Other details make the success stale until they come back.
    setText(sheet.get(), "portField", QStringLiteral("2222"));
    EXPECT_EQ(labelText(sheet.get(), "installSuccess"),
              "Connection details changed. Enter the password and install the key again before "
              "saving.");
    EXPECT_FALSE(button(sheet.get(), "saveButton")->isEnabled());
    // Bringing back the old port is enough to revive the success: no second installation runs and
    // the password field is still empty, so Save depends on the proven details and not on a
    // password being present.
    setText(sheet.get(), "portField", QString::number(server.port()));
    EXPECT_EQ(labelText(sheet.get(), "installSuccess"), "Key installed. You can Save now.");
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());

    // A second installation appends nothing new.
    install(sheet.get(), SshServer::accountPassword());
    ASSERT_TRUE(sheet->installResult()->succeeded);
    const QString sshFolder = passwordHome() + QStringLiteral("/.ssh");
    QFile keys(sshFolder + QStringLiteral("/authorized_keys"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(keys.readAll()).split(QLatin1Char('\n'));
    // Whole lines are compared, so exactly one match after two installations shows that the second
    // one found the key already there.
    EXPECT_EQ(lines.count(keyLine), 1);
    // With its strict mode checks on, sshd ignores authorized keys that others could write to, so
    // the modes matter to the sign-in as well as to privacy.
    EXPECT_EQ(modeOf(sshFolder), 0700u);
    EXPECT_EQ(modeOf(keys.fileName()), 0600u);

    button(sheet.get(), "saveButton")->click();
    // Read without waiting: the server must be in the saved list by the time click() returns.
    const QList<Server> saved = savedServerList(rig.fixture.savedServers());
    ASSERT_EQ(saved.size(), 1);
    // The saved server refers to the device key by an account name and holds no key itself. The
    // name is spelled out, so a change to it fails here.
    EXPECT_EQ(saved.first().authMethod,
              ServerAuthMethod::deviceKey(QStringLiteral("device-private-key.v1")));
    EXPECT_EQ(saved.first().username, SshServer::passwordUser());
    EXPECT_EQ(saved.first().port, server.port());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(WindowRequestInfo::selection(requests.first()),
              SidebarSelection::server(saved.first().id));
    // The sheet goes away through the event loop some time after the click, so its deletion has to
    // be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return sheet.isNull(); }, 5000));
}

TEST(AddServerIntegration, RefusedPasswordAndClosedPortExplainThemselves) {
    SshServer::ensurePasswordAccount();
    SshServer server;
    server.start();
    AddServerRig rig;
    // The sheet has no parent and does not delete itself on close, so the test owns it. Declared
    // after the rig, it is destroyed before the rig its callbacks use.
    std::unique_ptr<AddServerView> sheet(rig.open());
    fillPasswordAccount(sheet.get(), server);
    install(sheet.get(), QStringLiteral("not the password"));
    ASSERT_TRUE(sheet->installResult());
    // Looked up once and read again after the second failure, so the same block must replace its
    // headline.
    auto* const failure = child<FailureBlock>(sheet.get(), QStringLiteral("installFailure"));
    EXPECT_EQ(failure->headline(), "The server didn't accept that username and password. "
                                   "Double-check both, then try again.");
    EXPECT_FALSE(failure->hasDetails());
    EXPECT_EQ(field(sheet.get(), "passwordField")->text(), "not the password");

    // A closed port on a loopback address that does not name this computer.
    const int port = server.port();
    // The port field keeps the number typed earlier, so the next two attempts go to that port with
    // nothing listening behind it.
    server.stop();
    setText(sheet.get(), "hostnameField", QStringLiteral("127.0.0.2"));
    install(sheet.get(), SshServer::accountPassword());
    EXPECT_EQ(failure->headline(), QStringLiteral("Couldn't reach 127.0.0.2 on port %1. Check "
                                                  "Wi-Fi or VPN, confirm the server is online, "
                                                  "and try again.")
                                       .arg(port));
    child<QRadioButton>(sheet.get(), QStringLiteral("pasteKeyMethod"))->click();
    button(sheet.get(), "testConnectionButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->visibleTestResult().has_value(); }, 30000));
    // The same refusal reads differently here: the installation above speaks of a server it
    // couldn't reach, the connection test of a server that is up but refused the port.
    EXPECT_EQ(child<FailureBlock>(sheet.get(), QStringLiteral("testFailure"))->headline(),
              QStringLiteral("The server is up but refused the connection on port %1. Confirm "
                             "the SSH port number.")
                  .arg(port));
}

// Does what a user does when pasting the key by hand. The key goes into the server's own
// directory, not into the home of the password account that an installation writes to, so a
// sign-in with it needs server.keyUser(). Appending keeps the keys already listed.
void pasteDeviceKey(const AddServerRig& rig, const SshServer& server) {
    QFile keys(server.directory() + QStringLiteral("/authorized_keys"));
    ASSERT_TRUE(keys.open(QIODevice::Append));
    keys.write(rig.fixture.deviceKey().publicKeyOpenSSH().get().toUtf8() + '\n');
}

// Relies on the click having dropped any earlier result by the time it returns; otherwise a
// repeated test would read the old one. A result that never comes is recorded as a failure and the
// answer is still returned.
bool testPasses(AddServerView* sheet) {
    button(sheet, "testConnectionButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([sheet] { return sheet->visibleTestResult().has_value(); }, 30000));
    return sheet->connectionTestSucceededForCurrentFields();
}

// The pasted key passes the test for exactly the details tested; a changed host identity is
// trusted for the key the failed test met.
TEST(AddServerIntegration, PastedKeyPassesAndAChangedIdentityIsTrustedAgain) {
    SshServer server;
    server.start();
    AddServerRig rig;
    pasteDeviceKey(rig, server);
    std::unique_ptr<AddServerView> sheet(rig.open());
    setText(sheet.get(), "hostnameField", QStringLiteral("localhost"));
    setText(sheet.get(), "portField", QString::number(server.port()));
    setText(sheet.get(), "usernameField", server.keyUser());
    child<QRadioButton>(sheet.get(), QStringLiteral("pasteKeyMethod"))->click();
    EXPECT_EQ(labelText(sheet.get(), "testInfo"), "Test the connection before saving.");
    ASSERT_TRUE(testPasses(sheet.get()))
        << child<FailureBlock>(sheet.get(), QStringLiteral("testFailure"))
               ->headline()
               .toStdString();
    EXPECT_TRUE(shown(sheet.get(), "testSuccess"));
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());
    // Host names ignore case, yet "localhosT" drops the success while "localhost " with a trailing
    // space keeps it: the sheet trims what was typed but compares the letters exactly.
    setText(sheet.get(), "hostnameField", QStringLiteral("localhosT"));
    EXPECT_FALSE(shown(sheet.get(), "testSuccess"));
    EXPECT_FALSE(button(sheet.get(), "saveButton")->isEnabled());
    setText(sheet.get(), "hostnameField", QStringLiteral("localhost "));
    EXPECT_TRUE(shown(sheet.get(), "testSuccess"));
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());

    // The server returns on the same port with another host key, so the fields still match and
    // nothing but the pinned key disagrees.
    server.restart(true);
    EXPECT_FALSE(testPasses(sheet.get()));
    EXPECT_EQ(child<FailureBlock>(sheet.get(), QStringLiteral("testFailure"))->headline(),
              "The server's fingerprint has changed since the last time we connected. This "
              "usually means the server was rebuilt or reinstalled. It can also be a sign that "
              "something is wrong. Confirm with the server's owner before you continue.");
    ASSERT_TRUE(shown(sheet.get(), "trustButton"));
    EXPECT_EQ(child<QLabel>(sheet.get(), QStringLiteral("trustFingerprint"))->text(),
              "It now presents " + server.hostKeyFingerprint());
    // Trust covers the key the failed test met, not a third one met at the retest.
    server.restart(true);
    // Call the three keys A, B and C: A was pinned by the first test, B was met by the failed one,
    // C is served now. This click pins B and tests again, meets C and fails, so the button
    // returns; the second click pins C and passes.
    button(sheet.get(), "trustButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->visibleTestResult().has_value(); }, 30000));
    EXPECT_FALSE(sheet->connectionTestSucceededForCurrentFields());
    ASSERT_TRUE(shown(sheet.get(), "trustButton"));
    button(sheet.get(), "trustButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->visibleTestResult().has_value(); }, 30000));
    EXPECT_TRUE(sheet->connectionTestSucceededForCurrentFields());
    // The pinned key ends up as the one the server presents now, filed under the host name and
    // port typed into the sheet.
    EXPECT_EQ(rig.knownHosts->fingerprint(QStringLiteral("localhost"), server.port()),
              server.hostKeyFingerprint());
}

// A keyring with nowhere to keep secrets: the device key signs in from its private file, both by
// the installation's proof and by the pasted key's test, and the sheet may save either.
TEST(AddServerIntegration, WithoutAKeyringTheDeviceKeySignsInFromItsFile) {
    SshServer::ensurePasswordAccount();
    SshServer server;
    server.start();
    AddServerRig rig(SecretServiceBus::LoginCollection::absent);
    // No warning is expected although the Secret Service has no collection to write to, since the
    // key file read next keeps the device key.
    EXPECT_EQ(rig.fixture.storageNotices().secretStorePersistenceWarning().get(), std::nullopt);
    const std::unique_ptr<DeviceKeyFileStoring> files =
        rig.fixture.dependencies.deviceKeyFileStore->open();
    // The dependency hands out the interface, but the paths checked below belong to the concrete
    // store. The pointer borrows from files, which stays the owner.
    auto* const keyFile = dynamic_cast<DeviceKeyFileStore*>(files.get());
    ASSERT_NE(keyFile, nullptr);
    const std::optional<QByteArray> filed = keyFile->load();
    ASSERT_TRUE(filed);
    // The file holds the raw private key. Deriving the public line from it and comparing that with
    // the service's line shows that both are the same key; the trailing "Pelicarte@device" is part
    // of the line and has to match too.
    EXPECT_EQ(DeviceKey::publicKeyOpenSSHString(*Ed25519PrivateKey::fromRawRepresentation(*filed),
                                                QStringLiteral("Pelicarte@device")),
              rig.fixture.deviceKey().publicKeyOpenSSH().get());
    EXPECT_EQ(modeOf(keyFile->filePath()), 0600u);
    EXPECT_EQ(modeOf(keyFile->directoryPath()), 0700u);

    std::unique_ptr<AddServerView> sheet(rig.open());
    fillPasswordAccount(sheet.get(), server);
    install(sheet.get(), SshServer::accountPassword());
    ASSERT_TRUE(sheet->installResult());
    EXPECT_TRUE(sheet->installResult()->succeeded) << sheet->installResult()->headline.toStdString()
                                                   << sheet->installResult()->detail.toStdString();
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());

    // The second half signs in as another user by another method, so the success of the
    // installation cannot carry over and the connection test has to prove itself.
    pasteDeviceKey(rig, server);
    setText(sheet.get(), "usernameField", server.keyUser());
    child<QRadioButton>(sheet.get(), QStringLiteral("pasteKeyMethod"))->click();
    EXPECT_TRUE(testPasses(sheet.get()))
        << child<FailureBlock>(sheet.get(), QStringLiteral("testFailure"))
               ->headline()
               .toStdString();
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());
}

// An alias of the user's SSH configuration signs in through /usr/bin/ssh and saves as such, once
// the user has seen the server's new key and trusted it: until then nothing reaches the user's
// known hosts.
TEST(AddServerIntegration, AnAliasSignsInThroughTheSystemSSHOnceItsNewKeyIsTrusted) {
    SshServer server;
    server.start();
    AddServerRig rig;
    // ssh reads the account's own configuration, not $HOME's: the fixture's connection points it
    // at the server's, and ends its sharing master with the connection.
    const QString alias = QStringLiteral("fixture");
    // Replaces just the opening of the system's ssh. It has to be in place before rig.open(),
    // which copies the connections into the sheet's environment.
    rig.connections.transports = std::make_shared<testing::ScriptedSystemSSH>(
        [&server](QString) -> QCoro::Task<std::shared_ptr<SSHConnection>> {
            co_return systemSshConnection(server);
        });
    rig.sshConfigFile = server.writeClientConfig(alias);
    // The sheet lists this entry while ssh reads the configuration written above, so the two have
    // to describe the same server.
    rig.sshConfigHosts = {
        SSHConfigHost{alias, server.host(), server.port(), server.keyUser(), std::nullopt, false}};
    const QString knownHosts = server.directory() + QStringLiteral("/client_known_hosts");
    // Reads the file afresh on each call and treats a missing one as empty, so "nothing written
    // yet" holds whether or not the file exists.
    const auto knownLines = [&] {
        QFile file(knownHosts);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    std::unique_ptr<AddServerView> sheet(rig.open());
    ASSERT_TRUE(shown(sheet.get(), "sshConfigSection"));
    row(sheet.get(), QStringLiteral("sshConfigHost:") + alias)->click();
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::useSSHConfig(alias));
    EXPECT_EQ(field(sheet.get(), "portField")->text(), QString::number(server.port()));

    EXPECT_FALSE(testPasses(sheet.get()));
    ASSERT_TRUE(shown(sheet.get(), "trustButton"));
    // A host key never seen before is put as a question, with the trust button and no failure
    // block. A changed key, in the test of the pasted key, shows both.
    EXPECT_FALSE(shown(sheet.get(), "testFailure"));
    EXPECT_EQ(child<QLabel>(sheet.get(), QStringLiteral("trustFingerprint"))->text(),
              "ssh-ed25519  " + server.hostKeyFingerprint());
    // The text names the file that trusting will write to, so the user knows what is about to
    // change.
    EXPECT_TRUE(
        child<QLabel>(sheet.get(), QStringLiteral("trustText"))->text().contains(knownHosts));
    EXPECT_EQ(knownLines(), QByteArray()) << "the key reached the known hosts unasked";
    EXPECT_FALSE(button(sheet.get(), "saveButton")->isEnabled());
    QTest::qWait(50); // the panel's new height is laid out
    // The trust button may lie below the visible part, and the picture would then miss it. Nothing
    // later depends on the saved image.
    sheet->findChild<QScrollArea*>()->ensureWidgetVisible(button(sheet.get(), "trustButton"));
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    sheet->grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/add-server-new-host-key.png"));

    // Trusting also starts the test again, so a result is awaited without another click on the
    // test button.
    button(sheet.get(), "trustButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->visibleTestResult().has_value(); }, 30000));
    ASSERT_TRUE(sheet->connectionTestSucceededForCurrentFields())
        << child<FailureBlock>(sheet.get(), QStringLiteral("testFailure"))->detail().toStdString();
    // One line end means one stored key: the sign-in that follows the trust must not add a second
    // entry.
    EXPECT_EQ(knownLines().count('\n'), 1);
    EXPECT_EQ(SSHConfigHostKey::parse(knownLines(), knownHosts)->fingerprint,
              server.hostKeyFingerprint());
    button(sheet.get(), "saveButton")->click();
    ASSERT_EQ(savedServerList(rig.fixture.savedServers()).size(), 1);
    // The server is saved under its alias, not as a device key sign-in, so later connections go
    // through the user's configuration as well.
    EXPECT_EQ(savedServerList(rig.fixture.savedServers()).first().authMethod,
              ServerAuthMethod::systemSSHConfig(alias));
}

// A port that accepts and never speaks, reached through an alias of its own.
class SilentSSHPort {
public:
    // The folder doubles as ssh's control directory. A Unix socket path has to fit in about a
    // hundred bytes, so the template is short and sits directly under /tmp.
    SilentSSHPort() : m_folder(QStringLiteral("/tmp/plc-XXXXXX")) {
        // A loopback address that does not name this computer, whose failures read otherwise.
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")));
        // Takes the waiting connections and then neither writes to them nor closes them, so ssh
        // waits for a greeting that does not come. Closing them would produce a quick error
        // instead of a timeout.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* const socket = m_server.nextPendingConnection())
                m_held.append(socket);
        });
        QFile config(m_folder.filePath(QStringLiteral("config")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        // Written after listen(), because the system picks the port there and the configuration
        // has to name it. Known hosts go to /dev/null, which keeps the user's own file out of it.
        config.write(QStringLiteral("Host silent\n  HostName 127.0.0.2\n  Port %1\n"
                                    "  User nobody\n  UserKnownHostsFile /dev/null\n")
                         .arg(m_server.serverPort())
                         .toUtf8());
    }

    SSHConfigHost host() const {
        return SSHConfigHost{QStringLiteral("silent"),
                             QStringLiteral("127.0.0.2"),
                             m_server.serverPort(),
                             QStringLiteral("nobody"),
                             std::nullopt,
                             false};
    }

    // The -F option makes ssh read the folder's configuration, where "silent" is defined. The
    // lambda holds a copy of the path and so does not refer back to this object, but the folder
    // itself goes when the object does.
    std::shared_ptr<SystemSSHConnection> connection() const {
        SystemSSHConnection::Options options;
        options.terminalLaunch.leadingArguments = {QStringLiteral("-F"),
                                                   m_folder.filePath(QStringLiteral("config"))};
        options.terminalLaunch.controlDirectory = [folder = m_folder.path()] { return folder; };
        return std::make_shared<SystemSSHConnection>(QStringLiteral("silent"), std::nullopt,
                                                     options);
    }

private:
    QTemporaryDir m_folder;
    QTcpServer m_server;
    // Plain pointers: the sockets are children of m_server, which deletes them.
    QList<QTcpSocket*> m_held;
};

// The sheet lives only as long as this call, so the result is returned by value. An open that is
// still running when the test gives up therefore finishes after its sheet is gone, which the
// second case below uses.
InstallResult aliasTestResult(AddServerRig& rig, const SSHConfigHost& host) {
    rig.sshConfigHosts = {host};
    std::unique_ptr<AddServerView> sheet(rig.open());
    row(sheet.get(), QStringLiteral("sshConfigHost:") + host.alias)->click();
    QPushButton* const test = button(sheet.get(), "testConnectionButton");
    test->click();
    EXPECT_EQ(test->text(), "Testing…");
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->visibleTestResult().has_value(); }, 30000));
    EXPECT_EQ(test->text(), "Test connection");
    return sheet->visibleTestResult().value_or(InstallResult{});
}

// A test through the SSH configuration ends within the key path's bounds instead of testing
// forever: the command's bound, then the open's (which cannot be cancelled, only outlived).
TEST(AddServerIntegration, AnAliasTestEndsWithinItsBounds) {
    // Both bounds give this same headline; the detail text tells which of them ended the test.
    const QString tooLong = QStringLiteral(
        "The server took too long to answer. It may be offline, or your network may be slow.");
    SilentSSHPort silent;
    {
        AddServerRig rig;
        rig.connections.transports = std::make_shared<testing::ScriptedSystemSSH>(
            [&silent](QString) -> QCoro::Task<std::shared_ptr<SSHConnection>> {
                co_return silent.connection();
            });
        rig.commandLimit = std::chrono::seconds(2);
        QElapsedTimer clock;
        // Started before the sheet opens, so the 7 seconds allowed below cover showing the window
        // and starting ssh on top of the 2 second bound.
        clock.start();
        const InstallResult result = aliasTestResult(rig, silent.host());
        // ssh's own handshake limit is 8 s: only the sheet's bound ends it this soon.
        EXPECT_LT(clock.elapsed(), 7000);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.headline, tooLong);
        EXPECT_TRUE(result.detail.contains("Command timed out after 2 seconds"))
            << result.detail.toStdString();
    }
    {
        AddServerRig rig;
        // Shared with the coroutine, which sets it after aliasTestResult() has returned.
        auto lateOpenEnded = std::make_shared<bool>(false);
        rig.connections.transports = std::make_shared<testing::ScriptedSystemSSH>(
            [&silent, lateOpenEnded](QString) -> QCoro::Task<std::shared_ptr<SSHConnection>> {
                // With a limit of 300 ms against a sleep of 1500 ms, the sheet reports about 1.2 s
                // before the connection turns up.
                co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
                *lateOpenEnded = true;
                co_return silent.connection();
            });
        rig.connectLimit = std::chrono::milliseconds(300);
        const InstallResult result = aliasTestResult(rig, silent.host());
        // Still false, so the result came from the bound and not from the open having ended.
        EXPECT_FALSE(*lateOpenEnded);
        EXPECT_EQ(result.headline, tooLong);
        EXPECT_TRUE(result.detail.contains("Connection timed out after 0.3 seconds"))
            << result.detail.toStdString();
        // The late connection is closed when it arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return *lateOpenEnded; }, 5000));
        // Keeps the event loop turning a little longer, so that what follows the late arrival runs
        // while the rig and the silent port still exist.
        QTest::qWait(300);
    }
}

} // namespace
} // namespace pelicarte
