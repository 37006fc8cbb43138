/*
 * Drives the add-server sheet as a user would, by typing, clicking and pressing keys, and reads
 * back its labels, buttons and the saved records. Each test builds an AddServerRig and works on
 * sheets or a card made with its services, so sheets opened one after another in a test see the
 * same saved servers and settings. Small helpers build a saved record, let layouts settle and keep
 * screenshots; others give a test its own home folder and answer the file panel. The panel is
 * answered from timers set before the click, because that click does not return until the panel
 * has closed. Focus, a failed connection and a file read on a worker arrive later, so the tests
 * wait for them.
 */
#include "AddServerRig.h"

#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/servers/views/EmptyStateView.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/ui/RecordingHelpLinks.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "support/AccessibilityAudit.h"
#include "support/WaitUntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {
namespace {

using namespace testing;

// Lets the layouts that a change asked for run.
void settleLayouts() {
    // Laying out an inner widget can post a new request for the one around it, so one pass may
    // leave the outer layout pending. Several rounds let the change travel outwards before
    // positions are read.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // With no receiver named, this delivers the waiting layout requests of all objects in this
        // thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Keeps a picture for people to look at; nothing is compared with it. The folder is made first
// because saving an image does not create one.
void keepShot(QWidget& widget, const QString& name) {
    QTest::qWait(100); // let pending layouts settle
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    widget.grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name +
                       QStringLiteral(".png"));
}

// Builds a record without saving it; a test that needs it in the list adds it. Identity, token and
// both times are filled in so that comparing whole records after an edit shows whether one was
// lost. The times are whole, fixed seconds, so a stored copy can compare equal.
Server savedServer(const QString& host, ServerAuthMethod authMethod) {
    Server server;
    server.id = QUuid::createUuid();
    server.lifetimeToken = QUuid::createUuid();
    server.displayName = QStringLiteral("Saved");
    server.hostname = host;
    server.port = 22;
    server.username = QStringLiteral("ops");
    server.authMethod = std::move(authMethod);
    server.isDefault = true;
    server.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    server.lastConnectedAt = QDateTime::fromSecsSinceEpoch(1'700'000'100, Qt::UTC);
    return server;
}

// Takes an empty form to one that is ready to install. The hint names the first thing still
// missing, so it moves from the host to the port and then to the key, while the install button
// also needs a password.
TEST(AddServerSheet, NewSheetStartsEmptyAndFiltersThePort) {
    AddServerRig rig;
    // The test owns the sheet. Being declared after the rig, it is destroyed before it, while the
    // services it uses still exist.
    std::unique_ptr<AddServerView> sheet(rig.open());
    EXPECT_EQ(sheet->windowTitle(), "Add server");
    EXPECT_EQ(field(sheet.get(), "portField")->text(), "22");
    EXPECT_EQ(field(sheet.get(), "displayNameField")->placeholderText(),
              "Optional — we'll use the server address");
    EXPECT_FALSE(button(sheet.get(), "saveButton")->isEnabled());
    EXPECT_EQ(labelText(sheet.get(), "installHint"), "Enter a host to test the connection.");
    EXPECT_FALSE(button(sheet.get(), "installKeyButton")->isEnabled());

    // The letter is dropped and the digits around it stay, so "2a2" becomes "22".
    setText(sheet.get(), "portField", QStringLiteral("2a2"));
    EXPECT_EQ(field(sheet.get(), "portField")->text(), "22");
    setText(sheet.get(), "portField", QStringLiteral("٢٢")); // numbers of another script stay
    EXPECT_EQ(field(sheet.get(), "portField")->text(), "٢٢");
    setText(sheet.get(), "hostnameField", QStringLiteral("h"));
    setText(sheet.get(), "usernameField", QStringLiteral("me"));
    // The field keeps the digits of the other script, but the port rule doesn't take them as a
    // number in range, hence this sentence and not the one for an empty port.
    EXPECT_EQ(labelText(sheet.get(), "installHint"), "Port must be between 1 and 65535.");
    setText(sheet.get(), "portField", QString());
    EXPECT_EQ(labelText(sheet.get(), "installHint"), "Enter a port (usually 22).");
    setText(sheet.get(), "portField", QStringLiteral("22"));
    EXPECT_EQ(labelText(sheet.get(), "installHint"), "Install the key before saving.");
    // Once there is a host, the placeholder shows the name the server will get if none is typed.
    EXPECT_EQ(field(sheet.get(), "displayNameField")->placeholderText(), "h");
    // A password of blanks is no password.
    setText(sheet.get(), "passwordField", QStringLiteral("   "));
    EXPECT_FALSE(button(sheet.get(), "installKeyButton")->isEnabled());
    // Blanks around a password don't stop it from counting as one.
    setText(sheet.get(), "passwordField", QStringLiteral(" pw "));
    EXPECT_TRUE(button(sheet.get(), "installKeyButton")->isEnabled());
}

TEST(AddServerSheet, DuplicateHintIgnoresCaseAndTheEditedServer) {
    AddServerRig rig;
    const Server saved = savedServer(QStringLiteral("box.example"),
                                     ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount));
    rig.fixture.savedServersService().addServer(saved);
    std::unique_ptr<AddServerView> sheet(rig.open());
    setText(sheet.get(), "hostnameField", QStringLiteral("  BOX.Example "));
    EXPECT_TRUE(shown(sheet.get(), "duplicateHostHint"));
    // The field holds the same host, this time filled from the record, and the record under edit
    // is left out of the comparison.
    std::unique_ptr<AddServerView> editing(rig.open(saved));
    EXPECT_FALSE(shown(editing.get(), "duplicateHostHint"));
}

// Editing needs only valid fields, keeps the record's identity and, unless the user picks a
// method, its password or imported-key sign-in.
TEST(AddServerSheet, EditKeepsIdentityAndAWorkingSignIn) {
    AddServerRig rig;
    const Server saved = savedServer(QStringLiteral("pw.example"),
                                     ServerAuthMethod::password(QStringLiteral("acct")));
    rig.fixture.savedServersService().addServer(saved);
    std::unique_ptr<AddServerView> sheet(rig.open(saved));
    EXPECT_EQ(sheet->windowTitle(), "Edit server");
    EXPECT_EQ(field(sheet.get(), "hostnameField")->text(), "pw.example");
    EXPECT_FALSE(shown(sheet.get(), "installHint"));
    EXPECT_TRUE(button(sheet.get(), "saveButton")->isEnabled());
    // A name of blanks falls back to the host, which is why the record is expected to be called
    // pw.example.
    setText(sheet.get(), "displayNameField", QStringLiteral("  "));
    setText(sheet.get(), "portField", QStringLiteral("2200"));
    button(sheet.get(), "saveButton")->click();
    // Starting from the saved record and changing just the name and the port makes the comparison
    // cover the rest: id, token, times and password sign-in must come through untouched.
    Server expected = saved;
    expected.displayName = QStringLiteral("pw.example");
    expected.port = 2200;
    ASSERT_EQ(savedServerList(rig.fixture.savedServers()).size(), 1);
    EXPECT_EQ(savedServerList(rig.fixture.savedServers()).first(), expected);
    // The edit replaces the record in place: the list still has one entry, and nothing is noted in
    // rig.added.
    EXPECT_TRUE(rig.added.isEmpty());

    // Picking a method replaces the sign-in.
    std::unique_ptr<AddServerView> again(rig.open(expected));
    // Save follows at once, with no installation in between: for an edit, picking the method is
    // enough to store the device key as the sign-in.
    child<QRadioButton>(again.get(), QStringLiteral("installKeyMethod"))->click();
    button(again.get(), "saveButton")->click();
    EXPECT_EQ(savedServerList(rig.fixture.savedServers()).first().authMethod,
              ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount));
}

TEST(AddServerSheet, EditingAnAliasServerStartsWithItsMethod) {
    AddServerRig rig;
    // The record is not added to the saved list and the test sets no SSH config entries, so the
    // method and the alias in its label come from the record's own sign-in.
    const Server saved =
        savedServer(QStringLiteral("box.example"), ServerAuthMethod::systemSSHConfig("box"));
    std::unique_ptr<AddServerView> sheet(rig.open(saved));
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::useSSHConfig(QStringLiteral("box")));
    EXPECT_EQ(child<QRadioButton>(sheet.get(), QStringLiteral("sshConfigMethod"))->text(),
              "Use your SSH config (box)");
    EXPECT_TRUE(shown(sheet.get(), "testConnectionButton"));
}

// Picks three rows in turn on one sheet, so each step starts from what the last one left in the
// fields. Changing the order of the steps changes the expected values.
TEST(AddServerSheet, QuickStartFillsTheFieldsAndTracksTheChoice) {
    AddServerRig rig;
    // The entry for work gives a host, a port and a user name, and bare gives none of them.
    // Between them they cover taking a value from the entry and keeping what the field has.
    rig.sshConfigHosts = {
        SSHConfigHost{QStringLiteral("work"), QStringLiteral("work.example"), 2201,
                      QStringLiteral("dev"), std::nullopt, false},
        SSHConfigHost{QStringLiteral("bare"), std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, false},
    };
    std::unique_ptr<AddServerView> sheet(rig.open());
    // Each row shows its title in bold over a caption; an entry without a HostName has none.
    for (const auto& [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"thisComputerButton",
              "Run sessions on the computer you're using right now (tester, port 22)."},
             {"sshConfigHost:work", "work.example"},
             {"sshConfigHost:bare", ""}}) {
        QuickStartRowButton* const shownRow = row(sheet.get(), QString::fromLatin1(name));
        EXPECT_TRUE(shownRow->findChild<QLabel*>(QStringLiteral("rowTitle"))->font().bold())
            << name;
        EXPECT_EQ(shownRow->caption(), QString::fromUtf8(caption)) << name;
        // isVisibleTo tells whether the label would show if the row did, whatever the state of the
        // windows around it. An empty caption must hide its label, not leave a blank line.
        EXPECT_EQ(shownRow->findChild<QLabel*>(QStringLiteral("rowCaption"))->isVisibleTo(shownRow),
                  *caption != '\0')
            << name;
    }
    setText(sheet.get(), "displayNameField", QStringLiteral("Typed"));
    row(sheet.get(), QStringLiteral("thisComputerButton"))->click();
    // This row replaces a typed name. The row for work leaves the name it finds, and bare fills
    // one in below because the field was cleared first.
    EXPECT_EQ(field(sheet.get(), "displayNameField")->text(), "This computer");
    EXPECT_EQ(field(sheet.get(), "hostnameField")->text(), "localhost");
    EXPECT_EQ(field(sheet.get(), "portField")->text(), "22");
    EXPECT_EQ(field(sheet.get(), "usernameField")->text(), "tester");
    EXPECT_TRUE(shown(sheet.get(), "thisComputerHint"));
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::installKeyAutomatically());

    // A row is chosen from the keyboard as well.
    QuickStartRowButton* const work = row(sheet.get(), QStringLiteral("sshConfigHost:work"));
    work->setFocus();
    // A busy display may not have activated the sheet yet; the focus arrives with it.
    sheet->activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return work->hasFocus(); }));
    QTest::keyClick(work, Qt::Key_Space);
    EXPECT_EQ(field(sheet.get(), "displayNameField")->text(), "This computer");
    EXPECT_EQ(field(sheet.get(), "hostnameField")->text(), "work.example");
    EXPECT_EQ(field(sheet.get(), "portField")->text(), "2201");
    EXPECT_EQ(field(sheet.get(), "usernameField")->text(), "dev");
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::useSSHConfig(QStringLiteral("work")));
    // The chosen entry is not offered a second time as a suggestion.
    EXPECT_FALSE(shown(sheet.get(), "sshConfigSuggestion"));
    keepShot(*sheet, QStringLiteral("add-server-ssh-config"));

    // Host case keeps the choice; user-name case drops it with its method.
    setText(sheet.get(), "hostnameField", QStringLiteral(" Work.Example "));
    EXPECT_EQ(sheet->selectedAlias(), QStringLiteral("work"));
    setText(sheet.get(), "usernameField", QStringLiteral("Dev"));
    EXPECT_EQ(sheet->selectedAlias(), std::nullopt);
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::installKeyAutomatically());
    EXPECT_FALSE(shown(sheet.get(), "sshConfigMethod"));
    // The host still matches the entry, so it is suggested again.
    EXPECT_TRUE(shown(sheet.get(), "sshConfigSuggestion"));

    // An alias-only entry puts the alias in the host field and keeps the port.
    setText(sheet.get(), "displayNameField", QString());
    row(sheet.get(), QStringLiteral("sshConfigHost:bare"))->click();
    EXPECT_EQ(field(sheet.get(), "hostnameField")->text(), "bare");
    EXPECT_EQ(field(sheet.get(), "displayNameField")->text(), "bare");
    // 2201 is left over from the work entry. An entry without a port does not put the field back
    // to 22.
    EXPECT_EQ(field(sheet.get(), "portField")->text(), "2201");
    // No alias was chosen any more, so the typed user name stays.
    EXPECT_EQ(field(sheet.get(), "usernameField")->text(), "Dev");

    // A typed alias in other case is suggested.
    std::unique_ptr<AddServerView> fresh(rig.open());
    setText(fresh.get(), "hostnameField", QStringLiteral("WORK"));
    // This has to stop the test when nothing is detected, because the next line reads through the
    // result.
    ASSERT_TRUE(fresh->detectedMatch());
    EXPECT_EQ(fresh->detectedMatch()->alias, "work");
    EXPECT_TRUE(shown(fresh.get(), "sshConfigSuggestion"));
    EXPECT_EQ(row(fresh.get(), QStringLiteral("sshConfigSuggestion"))->title(),
              "This matches your SSH config entry work");
    EXPECT_TRUE(row(fresh.get(), QStringLiteral("sshConfigSuggestion"))
                    ->findChild<QLabel*>(QStringLiteral("rowTitle"))
                    ->font()
                    .bold());
    // Taking the suggestion works like picking the entry's row: the typed alias gives way to the
    // entry's HostName.
    row(fresh.get(), QStringLiteral("sshConfigSuggestion"))->click();
    EXPECT_EQ(field(fresh.get(), "hostnameField")->text(), "work.example");
}

// Where each connection field sits in the sheet, as "x,y widthxheight".
std::vector<std::string> fieldFrames(QWidget* sheet) {
    std::vector<std::string> frames;
    for (const char* name :
         {"displayNameField", "hostnameField", "portField", "usernameField", "passwordField"}) {
        QLineEdit* const shownField = field(sheet, name);
        // Positions are taken relative to the sheet, not to the field's direct parent, so a field
        // that moves along with its container is noticed too.
        const QPoint at = shownField->mapTo(sheet, QPoint(0, 0));
        // As text, the frames can be read straight from the message of a failed comparison.
        frames.push_back(QStringLiteral("%1,%2 %3x%4")
                             .arg(at.x())
                             .arg(at.y())
                             .arg(shownField->width())
                             .arg(shownField->height())
                             .toStdString());
    }
    return frames;
}

// Typing never moves a field from under the pointer: neither the hint for this computer, the
// duplicate line nor the SSH config suggestion pushes anything, and the card says what the fields
// say.
TEST(AddServerSheet, TypingMovesNoField) {
    AddServerRig rig;
    rig.sshConfigHosts = {SSHConfigHost{QStringLiteral("devbox"), QStringLiteral("127.0.0.1"),
                                        std::nullopt, std::nullopt, std::nullopt, false}};
    rig.fixture.savedServersService().addServer(savedServer(
        QStringLiteral("127.0.0.1"), ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount)));
    std::unique_ptr<AddServerView> sheet(rig.open());
    settleLayouts();
    const std::vector<std::string> before = fieldFrames(sheet.get());
    QLineEdit* const host = field(sheet.get(), "hostnameField");
    host->setFocus();
    // One character at a time, with a check after each: a line may appear at any prefix, and a
    // jump that a later character undoes would be missed by looking only at the end.
    for (const QChar typed : QStringLiteral("127.0.0.1")) {
        QTest::keyClicks(host, QString(typed));
        settleLayouts();
        EXPECT_EQ(fieldFrames(sheet.get()), before) << host->text().toStdString();
    }
    EXPECT_TRUE(shown(sheet.get(), "thisComputerHint"));
    EXPECT_TRUE(shown(sheet.get(), "duplicateHostHint"));
    EXPECT_TRUE(shown(sheet.get(), "sshConfigSuggestion"));
    keepShot(*sheet, QStringLiteral("add-server-typing-loopback"));

    // The entry taken is the one ticked, though it reaches this computer too.
    row(sheet.get(), QStringLiteral("sshConfigSuggestion"))->click();
    settleLayouts();
    EXPECT_EQ(row(sheet.get(), QStringLiteral("sshConfigHost:devbox"))->symbol().toStdString(),
              "checkmark.circle.fill");
    EXPECT_EQ(row(sheet.get(), QStringLiteral("thisComputerButton"))->symbol().toStdString(),
              "laptopcomputer");
    EXPECT_FALSE(shown(sheet.get(), "thisComputerHint"));
    keepShot(*sheet, QStringLiteral("add-server-ssh-config-loopback"));

    setText(sheet.get(), "usernameField", QStringLiteral("bob"));
    setText(sheet.get(), "portField", QStringLiteral("2200"));
    settleLayouts();
    EXPECT_EQ(fieldFrames(sheet.get()), before);
    // The caption takes the user name and port from the fields while the host is this computer.
    EXPECT_EQ(row(sheet.get(), QStringLiteral("thisComputerButton"))->caption().toStdString(),
              "Run sessions on the computer you're using right now (bob, port 2200).");
    host->clear();
    settleLayouts();
    EXPECT_EQ(fieldFrames(sheet.get()), before);
    EXPECT_FALSE(shown(sheet.get(), "thisComputerHint"));
    // With no host, the caption goes back to the tester account and port 22, the values this row
    // fills in when it is picked.
    EXPECT_EQ(row(sheet.get(), QStringLiteral("thisComputerButton"))->caption().toStdString(),
              "Run sessions on the computer you're using right now (tester, port 22).");
}

// An installation's failure speaks of the details it met: changing the port or the host takes
// it away, and going back brings it back. Without a keyring the warning says what to do.
TEST(AddServerSheet, AFailureGoesWithTheDetailsItWasMetWith) {
    AddServerRig rig;
    // Reported before the sheet opens, so the warning is there from the start.
    rig.fixture.storageNotices().reportSecretStorePersistenceFailure(QStringLiteral("no keyring"));
    // Listening without naming a port lets the system choose a free one. Closing the server again
    // leaves a port that should refuse connections, so the installation fails without any outside
    // machine.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(probe.serverPort());
    probe.close();
    std::unique_ptr<AddServerView> sheet(rig.open());
    settleLayouts();
    ASSERT_TRUE(shown(sheet.get(), "installKeyWarning"));
    EXPECT_TRUE(labelText(sheet.get(), "installKeyWarning").contains("GNOME Keyring"));

    // A loopback address that stays on this machine, yet the headline below names it like any
    // other server and does not say "this computer".
    setText(sheet.get(), "hostnameField", QStringLiteral("127.0.0.2"));
    setText(sheet.get(), "portField", closedPort);
    setText(sheet.get(), "usernameField", QStringLiteral("me"));
    setText(sheet.get(), "passwordField", QStringLiteral("pw"));
    QPushButton* const installButton = button(sheet.get(), "installKeyButton");
    installButton->click();
    // The click only starts the installation. The button's text going back to "Install key now" is
    // the sign that the try is over and the failure can be read.
    ASSERT_TRUE(testing::waitUntil([&] { return installButton->text() == "Install key now"; }));
    auto* const failure = child<FailureBlock>(sheet.get(), QStringLiteral("installFailure"));
    EXPECT_TRUE(failure->headline().startsWith("Couldn't reach 127.0.0.2"))
        << failure->headline().toStdString();
    EXPECT_TRUE(shown(sheet.get(), "installFailure"));

    setText(sheet.get(), "portField", QStringLiteral("2222"));
    EXPECT_FALSE(shown(sheet.get(), "installFailure"));
    EXPECT_EQ(labelText(sheet.get(), "installHint"), "Install the key before saving.");
    // No second try runs here: the failure already met shows again as soon as host and port match
    // the ones it belongs to.
    setText(sheet.get(), "portField", closedPort);
    EXPECT_TRUE(shown(sheet.get(), "installFailure"));
    setText(sheet.get(), "hostnameField", QStringLiteral("127.0.0.3"));
    EXPECT_FALSE(shown(sheet.get(), "installFailure"));
    // The password stays for another try.
    EXPECT_EQ(field(sheet.get(), "passwordField")->text(), "pw");
}

// Each sign-in panel is looked at; the sheet is reached by keyboard alone.
TEST(AddServerSheet, PanelsAreShownAndReachedByKeyboard) {
    AddServerRig rig;
    std::unique_ptr<AddServerView> sheet(rig.open());
    setText(sheet.get(), "hostnameField", QStringLiteral("box.example"));
    setText(sheet.get(), "usernameField", QStringLiteral("me"));
    keepShot(*sheet, QStringLiteral("add-server-install"));
    const AccessibilityAudit audit = auditAccessibility(*sheet);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // The audit gives the controls in tab order; their names are collected so that the checks
    // below can compare positions.
    QStringList order;
    for (QWidget* control : audit.tabOrder)
        order.append(control->objectName());
    const auto at = [&order](const char* name) { return order.indexOf(QLatin1String(name)); };
    // Just the relative order is held, so other controls may sit between these without breaking
    // the test.
    EXPECT_LT(at("hostnameField"), at("portField"));
    EXPECT_LT(at("portField"), at("usernameField"));
    EXPECT_LT(at("usernameField"), at("installKeyMethod"));
    EXPECT_LT(at("installKeyMethod"), at("pasteKeyMethod"));
    EXPECT_LT(at("pasteKeyMethod"), at("passwordField"));

    // Keyboard choice of the manual method.
    child<QRadioButton>(sheet.get(), QStringLiteral("pasteKeyMethod"))->setFocus();
    // The key goes to whatever has the focus, not straight to the radio button, so this step works
    // only if the button really took it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::pasteKeyManually());
    EXPECT_TRUE(
        child<QLabel>(sheet.get(), QStringLiteral("publicKey"))->text().startsWith("ssh-ed25519 "));
    // The account in the instructions is the user name typed above, not a fixed text.
    EXPECT_EQ(child<QLabel>(sheet.get(), QStringLiteral("pasteInstructions"))->text(),
              "Paste this into ~/.ssh/authorized_keys for the user 'me' on the server.");
    keepShot(*sheet, QStringLiteral("add-server-manual"));
    // Audited again because the manual panel brings controls that were not on show the first time.
    const AccessibilityAudit manualAudit = auditAccessibility(*sheet);
    EXPECT_TRUE(manualAudit.passed()) << manualAudit.report();

    // Return does not save while Save is disabled; Escape cancels with nothing saved.
    field(sheet.get(), "usernameField")->setFocus();
    QTest::keyClick(field(sheet.get(), "usernameField"), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(field(sheet.get(), "usernameField"), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(savedServerList(rig.fixture.savedServers()).isEmpty());
    EXPECT_TRUE(rig.added.isEmpty());
}

// The record is valid from the start, so Save is enabled, and the Return that did nothing in an
// unfinished new sheet accepts this one and stores the change.
TEST(AddServerSheet, ReturnSavesAnEditWhenSaveIsEnabled) {
    AddServerRig rig;
    const Server saved = savedServer(QStringLiteral("box.example"),
                                     ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount));
    rig.fixture.savedServersService().addServer(saved);
    std::unique_ptr<AddServerView> sheet(rig.open(saved));
    setText(sheet.get(), "usernameField", QStringLiteral("root"));
    QTest::keyClick(field(sheet.get(), "usernameField"), Qt::Key_Return);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(savedServerList(rig.fixture.savedServers()).first().username, "root");
}

// Points $HOME at a folder of the test's own for as long as it lives (made after the rig, which
// sets a home of its own).
class SheetTestHome {
public:
    // The old value is read before HOME is overwritten, and the temporary folder exists by the
    // time the body runs, because members are built first. An .ssh folder is made at once so that
    // files can be written into it.
    SheetTestHome() : m_previous(qgetenv("HOME")) {
        QDir(m_folder.path()).mkpath(QStringLiteral(".ssh"));
        qputenv("HOME", m_folder.path().toLocal8Bit());
    }
    // HOME is put back before the temporary folder is removed, as members are destroyed after this
    // body. Made after the rig, this object also goes before it, so the rig finds its own home
    // again.
    ~SheetTestHome() { qputenv("HOME", m_previous); }
    // One object owns the change to HOME; a copy would put the old value back a second time, at
    // another moment.
    SheetTestHome(const SheetTestHome&) = delete;
    SheetTestHome& operator=(const SheetTestHome&) = delete;

    QString sshFolder() const { return m_folder.filePath(QStringLiteral(".ssh")); }
    // Returns the full path of the new file. The file is closed on leaving, so its text has been
    // written out by the time the caller uses the path.
    QString write(const QString& name, const QByteArray& text) const {
        QFile file(sshFolder() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

// The titles of the windows on screen, for a failure's message.
std::string windowsShown() {
    // Each entry is the window's class name and object name, such as "QFileDialog sshConfigPanel".
    QStringList titles;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            titles << window->metaObject()->className() + QStringLiteral(" ") +
                          window->objectName();
    return titles.join(u',').toStdString();
}

// Ends the modal window in front, so that a panel the test cannot answer fails the test instead
// of hanging it.
void giveUp(const std::string& why) {
    // The failure is recorded first, while the window is still there to be listed. Rejecting the
    // dialog then ends its event loop and lets the click that opened it return.
    ADD_FAILURE() << why << "; on screen: " << windowsShown();
    if (auto* const modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        modal->reject();
}

// Presses Return in the panel's name field until the panel closes: on a busy machine the field's
// completer may open late and take a Return for itself.
void confirmUntilClosed(QPointer<QFileDialog> panel, QLineEdit* nameField, int tries = 50) {
    // The pointer turns null if the panel is deleted between two tries, and a hidden panel has
    // taken the Return; either way the chain ends here.
    if (!panel || !panel->isVisible())
        return;
    // Fifty tries at 200 ms apart allow about ten seconds before the test fails with what the
    // panel still has selected.
    if (tries == 0)
        return giveUp("the panel kept " + panel->selectedFiles().join(u',').toStdString());
    if (QCompleter* const completer = nameField->completer(); completer && completer->popup())
        completer->popup()->hide();
    QTest::keyClick(nameField, Qt::Key_Return);
    // A timer, not a loop, so that the panel gets to handle the Return and close. The plain field
    // pointer is used only after the panel has been checked, as the field belongs to it.
    QTimer::singleShot(
        200, [panel, nameField, tries] { confirmUntilClosed(panel, nameField, tries - 1); });
}

// Answers the next open panel once it shows: picks the file, or cancels with none.
void answerSSHConfigPanel(const std::optional<QString>& file, QString* seenDirectory,
                          int polls = 400) {
    // Call this before the click that opens the panel. It only sets a timer, which then fires
    // inside the panel's own event loop while the click is still waiting. At 50 ms a poll, 400
    // polls allow about 20 seconds. seenDirectory is written from that timer, so it must live
    // until then.
    QTimer::singleShot(50, [file, seenDirectory, polls] {
        QFileDialog* panel = nullptr;
        // The panel is known by its object name, so the sheet and other visible windows are passed
        // over.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName() == "sshConfigPanel")
                panel = qobject_cast<QFileDialog*>(window);
        if (!panel && polls == 0)
            return giveUp("no SSH config panel showed");
        if (!panel) {
            // The panel is not up yet, so the same question is asked again with one poll fewer.
            answerSSHConfigPanel(file, seenDirectory, polls - 1);
            return;
        }
        EXPECT_EQ(panel->windowTitle(), "Choose your SSH config file");
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Import");
        EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
        EXPECT_TRUE(panel->filter().testFlag(QDir::Hidden));
        *seenDirectory = panel->directory().absolutePath();
        // No file stands for a user who cancels; the directory has been noted by then.
        if (!file) {
            panel->reject();
            return;
        }
        panel->grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/ssh-config-panel.png"));
        // As a user does: the path typed into the name field, then Return. The panel follows
        // the typing with its selection, dropping what an earlier keystroke selected only while
        // the field has the focus, so it is typed once the panel is active: else the "/" of the
        // first keystroke stays selected and is what the panel picks.
        auto* const nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        // Events keep running during this wait, so the panel can still become active.
        if (!QTest::qWaitFor([&] { return nameField->hasFocus(); }, 15000))
            return giveUp("the SSH config panel never took the focus");
        QTest::keyClicks(nameField, *file);
        confirmUntilClosed(panel, nameField);
    });
}

// The store build reads the configuration only through the file the user picked once.
TEST(AddServerSheet, StoreBuildImportsThePickedConfigAndRemembersIt) {
    AddServerRig rig;
    SheetTestHome home;
    const QString config =
        home.write(QStringLiteral("config"),
                   "Host alpha\n  HostName alpha.example\n  User ann\nHost beta\n  Port 2200\n");
    // Taking out the reader that the rig supplies and setting the store flag makes the sheet
    // depend on a file the user picks.
    AddServerView::Environment store = rig.environment();
    store.readSSHConfig = nullptr;
    store.appStoreBuild = true;
    QSettings& defaults = rig.fixture.standardDefaults()->settings();

    std::unique_ptr<AddServerView> sheet(rig.openWith(store));
    EXPECT_TRUE(shown(sheet.get(), "sshConfigSection"));
    EXPECT_TRUE(shown(sheet.get(), "importSSHConfigPrompt"));
    EXPECT_TRUE(shown(sheet.get(), "importSSHConfigButton"));
    EXPECT_FALSE(shown(sheet.get(), "chooseOtherSSHConfigButton"));
    EXPECT_EQ(row(sheet.get(), QStringLiteral("importSSHConfigButton"))->symbol(),
              "square.and.arrow.down");
    keepShot(*sheet, QStringLiteral("add-server-store-import"));
    const AccessibilityAudit audit = auditAccessibility(*sheet);
    EXPECT_TRUE(audit.passed()) << audit.report();

    // A cancelled panel changes nothing.
    QString seenDirectory;
    // Set up before the click, which returns once the panel is closed, so the checks after it
    // already see the outcome.
    answerSSHConfigPanel(std::nullopt, &seenDirectory);
    row(sheet.get(), QStringLiteral("importSSHConfigButton"))->click();
    // The panel opens in the .ssh folder of the home that the test has set.
    EXPECT_EQ(seenDirectory, home.sshFolder());
    EXPECT_TRUE(sheet->sshConfigHosts().isEmpty());
    // This setting is what remembers the picked file, so a cancelled panel must not create it.
    EXPECT_FALSE(defaults.contains(QStringLiteral("pelicarte.sshConfigBookmark")));

    answerSSHConfigPanel(config, &seenDirectory);
    row(sheet.get(), QStringLiteral("importSSHConfigButton"))->click();
    // The file has two Host blocks and each becomes an entry. The next line reads the first one,
    // so the test stops here if the list is short.
    ASSERT_EQ(sheet->sshConfigHosts().size(), 2);
    EXPECT_EQ(sheet->sshConfigHosts().first().alias, "alpha");
    EXPECT_TRUE(shown(sheet.get(), "sshConfigHost:beta"));
    EXPECT_TRUE(shown(sheet.get(), "chooseOtherSSHConfigButton"));
    EXPECT_FALSE(shown(sheet.get(), "importSSHConfigPrompt"));
    // Once there are hosts, the import row gives way to the one for choosing another file.
    EXPECT_FALSE(shown(sheet.get(), "importSSHConfigButton"));
    keepShot(*sheet, QStringLiteral("add-server-store-hosts"));
    // A picked host only fills the fields: the device key still signs in.
    row(sheet.get(), QStringLiteral("sshConfigHost:alpha"))->click();
    EXPECT_EQ(field(sheet.get(), "hostnameField")->text(), "alpha.example");
    EXPECT_EQ(field(sheet.get(), "usernameField")->text(), "ann");
    EXPECT_EQ(sheet->signInMethod(), SignInMethod::installKeyAutomatically());
    EXPECT_FALSE(shown(sheet.get(), "sshConfigMethod"));

    // The next sheet shows the hosts at once; a file that is gone brings the prompt back.
    std::unique_ptr<AddServerView> next(rig.openWith(store));
    // No panel is answered for this sheet: its hosts come from the file remembered in the settings
    // that both sheets use.
    EXPECT_EQ(next->sshConfigHosts().size(), 2);
    ASSERT_TRUE(QFile::remove(config));
    std::unique_ptr<AddServerView> after(rig.openWith(store));
    EXPECT_TRUE(after->sshConfigHosts().isEmpty());
    EXPECT_TRUE(shown(after.get(), "importSSHConfigButton"));
    // A missing file also clears the remembered choice, so later sheets don't look for it again.
    EXPECT_FALSE(defaults.contains(QStringLiteral("pelicarte.sshConfigBookmark")));
}

// Outside the store build there is nothing to import: no configuration, no section.
TEST(AddServerSheet, WithoutAConfigTheSectionIsAbsentOutsideTheStoreBuild) {
    AddServerRig rig;
    SheetTestHome home;
    AddServerView::Environment direct = rig.environment();
    // Without a supplied reader, and outside the store build, the sheet reads the config file in
    // the home folder, which is still empty at this point.
    direct.readSSHConfig = nullptr;
    std::unique_ptr<AddServerView> sheet(rig.openWith(direct));
    EXPECT_FALSE(shown(sheet.get(), "sshConfigSection"));
    // findChild also finds hidden widgets, so null means the button does not exist, which is more
    // than not being shown.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("importSSHConfigButton")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("chooseOtherSSHConfigButton")), nullptr);
    // The first sheet is already open; the one opened after this line is the one that must find
    // the entry.
    home.write(QStringLiteral("config"), "Host gamma\n");
    // The file is read on a worker: its rows come a moment after the sheet.
    std::unique_ptr<AddServerView> read(rig.openWith(direct));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return read->findChild<QWidget*>(QStringLiteral("sshConfigHost:gamma")); }, 10000));
    EXPECT_TRUE(shown(read.get(), "sshConfigHost:gamma"));
    keepShot(*read, QStringLiteral("add-server-ssh-config-read"));
}

TEST(FirstRunCard, ShowsItselfOpensTheSheetAndTheGuide) {
    AddServerRig rig;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pelicarte"));
    // The window is the parent of the bus, the layout and the card, so they are freed with it at
    // the end of the test and need no owner of their own. The rig is declared earlier and outlives
    // them all.
    auto* const bus = new WindowEventBus(&window);
    // Counts requests to open the sidebar. Neither the guide link nor the add button may cause
    // one, which the last line checks.
    int requests = 0;
    QObject::connect(bus, &WindowEventBus::openSidebar, [&requests] { ++requests; });
    // Opened links are noted in a list, so the test can read where the guide button leads.
    const auto helpLinks = std::make_shared<RecordingHelpLinks>();
    EmptyStateView::Environment environment;
    environment.openUrl = helpLinks;
    environment.sheet = rig.environment();
    auto* const layout = new QVBoxLayout(&window);
    auto* const card =
        new EmptyStateView(addServerServices(*rig.model), *bus, &window, environment);
    layout->addWidget(card);
    window.resize(900, 640);
    window.show();
    // The window has to be on screen before it is pictured and audited.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    keepShot(window, QStringLiteral("first-run-card"));
    const AccessibilityAudit audit = auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    child<QPushButton>(card, QStringLiteral("gettingStartedLink"))->click();
    ASSERT_EQ(helpLinks->opened.size(), 1);
    EXPECT_EQ(helpLinks->opened.first().path(), "/getting-started");

    child<QPushButton>(card, QStringLiteral("addFirstServerButton"))->click();
    // Unlike the file panel, this sheet leaves the click free to return while it is open, so it
    // can be looked at directly. The card owns it, and the guarded pointer shows when it has been
    // deleted.
    QPointer<AddServerView> sheet = card->addServerSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), "Add server");
    EXPECT_FALSE(sheet->isEditing());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    // The sheet is deleted some time after it closes, through the event loop, so the test waits
    // for the pointer to turn null before asking the card.
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return sheet.isNull(); }, 5000));
    EXPECT_FALSE(card->showingAddServer());
    EXPECT_EQ(requests, 0);
}

} // namespace
} // namespace pelicarte
