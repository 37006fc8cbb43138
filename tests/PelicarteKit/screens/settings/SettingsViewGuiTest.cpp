/*
 * Checks the settings view, from its tab bar and storage banner to the account, security, steering
 * and about tabs, over an in-memory model and a fake identity service. SettingsRig makes the model
 * in its constructor and the view in open(), so a test can prepare the model before anything is
 * shown. Tests with a view press a control or change a service, then read labels back by object
 * name. Replies are awaited with a time limit, while the "Copied!" label runs on a clock moved by
 * hand. Banner rows, the version line, photo scaling and failure sentences are also checked
 * directly, without a window.
 */
#include "PelicarteKit/account/FlakySecretStore.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/mainwindow/MainFrameRig.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/ui/ManualDelayedActions.h"
#include "support/OnboardingScreenshots.h"

#include "fakes/FakeIdentityService.h"

#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/IdentityClient.h"
#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/account/LoginWindow.h"
#include "PelicarteKit/account/LoginWindowController.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/settings/AboutTab.h"
#include "PelicarteKit/screens/settings/AboutVersionFormatter.h"
#include "PelicarteKit/screens/settings/AccountTab.h"
#include "PelicarteKit/screens/settings/PhotoFilePicking.h"
#include "PelicarteKit/screens/settings/SecurityTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/screens/settings/SteeringTab.h"
#include "PelicarteKit/screens/settings/StorageWarningBanner.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteCore/model/BuildInfo.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"
#include "support/model/IdentityServiceAt.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeIdentityService;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::ManualDelayedActions;
using pelicarte::testing::runTask;

namespace settings_view_gui_test {

// The buffer writes straight into the byte array, so the array is complete when save() returns.
// The format name picks the encoder, which lets a test feed in JPEG and look for PNG coming out.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::darkCyan);
    return image;
}

// The file the user picks, set by the test; none is a cancel.
struct PickedPhoto final : PhotoFilePicking {
    std::optional<QString> pickFile(QWidget*) override { return path; }
    // Read again at every pick, so a test can change or reset it between two presses of the same
    // button.
    std::optional<QString> path;
};

// A settings view over an in-memory model and the fake identity service, in a shown window.
class SettingsRig {
public:
    // The callback runs after the identity service is set and before the model is made. It can
    // therefore use that service, and what it puts into the dependencies is there when the model
    // is built.
    explicit SettingsRig(const std::function<void(AppModelFixture&)>& prepare = {}) {
        fixture.dependencies.identityService =
            std::make_shared<pelicarte::testing::IdentityServiceAt>(network, service.address());
        if (prepare)
            prepare(fixture);
        model = &fixture.make();
    }

    // Can be called again for a fresh view over the same model. Replacing the window destroys the
    // former one with its view, so references from an earlier call must not be used afterwards.
    SettingsView& open() {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        SettingsView::Environment environment;
        // The clock is a member of the rig, so delays in the view run out when the test advances
        // it and not with real time.
        environment.scheduling = &clock;
        environment.pickPhoto = pickedFile;
        view = new SettingsView(settingsViewServices(*model), std::move(environment), window.get());
        auto* const layout = new QVBoxLayout(window.get());
        // Without margins the view is exactly as large as the window, which lets the tests compare
        // the two sizes directly.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window->resize(SettingsView::baseSize);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *view;
    }

    // Searches by type among all children, so the tab is found even while another one is current.
    template <typename Tab> Tab& tab() const { return *view->findChild<Tab*>(); }
    const pelicarte::testing::IsolatedGatewaySession& gateway() const { return fixture.gateway; }
    // Returns the picture as well as keeping it, for tests that go on to read pixels. The short
    // wait lets pending layout and painting finish first.
    QImage shot(const QString& name) const {
        QTest::qWait(20);
        const QImage image = window->grab().toImage();
        pelicarte::testing::keepScreenshot(image, QStringLiteral("settings-") + name);
        return image;
    }
    // Hidden labels are found too, so a matching text does not show that the label is on screen;
    // tests that care about that check isVisible() separately.
    QString text(const char* objectName) const {
        return view->findChild<QLabel*>(QLatin1String(objectName))->text();
    }

    AppModelFixture fixture;
    FakeIdentityService service;
    QNetworkAccessManager network;
    AppModel* model = nullptr;
    ManualDelayedActions clock;
    const std::shared_ptr<PickedPhoto> pickedFile = std::make_shared<PickedPhoto>();
    // Declared after the fixture and the clock, so the window and its view are destroyed before
    // either of them.
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
};

// Gives the titles of the rows now showing, in child order, taken from their accessible names.
QStringList bannerTitles(const SettingsView& view) {
    QStringList titles;
    for (const QWidget* row :
         view.banner().findChildren<QWidget*>(QStringLiteral("storageBannerRow")))
        if (!row->isHidden())
            titles.append(row->accessibleName());
    return titles;
}

// Whether every tab of the bar shows whole, with no scroll arrows.
bool showsEveryTab(const QTabBar& bar) {
    for (int i = 0; i < bar.count(); ++i)
        if (!bar.rect().contains(bar.tabRect(i)))
            return false;
    // Any visible child widget of the bar counts as an arrow. Tabs are painted by the bar and are
    // not widgets, so a bar with room for all its tabs has no visible child.
    for (const QWidget* arrow : bar.findChildren<QWidget*>())
        if (arrow->isVisible())
            return false;
    return true;
}

TEST(SettingsView, ElevenTabsInOrderOpeningOnAccountAndFollowingTheWindow) {
    SettingsRig rig;
    SettingsView& view = rig.open();
    QStringList titles;
    for (int i = 0; i < view.tabs().count(); ++i) {
        titles.append(view.tabs().tabText(i));
        // The index is printed on failure, as an icon has no readable value of its own.
        EXPECT_FALSE(view.tabs().tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(titles,
              (QStringList{"Account", "Security", "Steering", "Agent setup", "Terminal",
                           "Dictation", "Tags", "Prompts", "Backup", "Diagnostics", "About"}));
    EXPECT_EQ(view.tabs().currentIndex(), 0);
    // Its default size shows all eleven tabs; the content grows with the window.
    rig.window->resize(view.defaultSize());
    // A resize of a shown window can take effect later, so the size is awaited before anything is
    // measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.size() == view.defaultSize(); }));
    EXPECT_GE(view.width(), SettingsView::baseSize.width());
    EXPECT_TRUE(showsEveryTab(*view.tabs().tabBar()));
    rig.shot(QStringLiteral("default-size"));
    const QSize page = view.tabs().currentWidget()->size();
    rig.window->resize(view.defaultSize() + QSize(300, 200));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.size() == view.defaultSize() + QSize(300, 200); }));
    // The page grows by exactly the 300 by 200 added to the window, so the tab bar and the margins
    // take none of the extra room.
    EXPECT_EQ(view.tabs().currentWidget()->size(), page + QSize(300, 200));

    // With storage in order there is no banner and the tabs start at the top.
    EXPECT_TRUE(view.banner().isHidden());
    EXPECT_EQ(view.tabs().y(), 0);

    // Made again, it opens on Account with fresh tabs.
    view.tabs().setCurrentIndex(4);
    // This destroys the window that the earlier view reference belongs to; only the new reference
    // is valid from here on.
    SettingsView& reopened = rig.open();
    EXPECT_EQ(reopened.tabs().currentIndex(), 0);
}

using Facts = StorageWarningBanner::Facts;

// Builds the banner's input with absent facts as defaults. An absent warning means that the key is
// being saved, while an empty one is still a warning, just without detail.
Facts storageFacts(bool ephemeral, std::optional<QString> warning = std::nullopt,
                   std::optional<ServerLoadNotice> servers = std::nullopt,
                   std::optional<WorkspaceLoadNotice> workspaces = std::nullopt) {
    Facts facts;
    facts.storageIsEphemeral = ephemeral;
    facts.secretStorePersistenceWarning = std::move(warning);
    facts.serverLoadNotice = servers;
    facts.workspaceLoadNotice = workspaces;
    return facts;
}

// Works on the rows as plain data, without a view. Their order is fixed: storage that will not
// last, the device key, the servers, then the workspaces.
TEST(SettingsView, BannerRowsFollowTheStorageFacts) {
    const auto titles = [](const Facts& facts) {
        QStringList made;
        for (const StorageWarningBanner::Row& row : StorageWarningBanner::rows(facts))
            made.append(row.title);
        return made;
    };
    EXPECT_TRUE(titles(storageFacts(false)).isEmpty());
    EXPECT_EQ(titles(storageFacts(true)), QStringList{"Changes won't survive quit"});
    EXPECT_EQ(
        titles(storageFacts(true, QStringLiteral("no service"), ServerLoadNotice::couldNotRead(),
                            WorkspaceLoadNotice::restoredFromBackup)),
        (QStringList{"Changes won't survive quit", "Your device key isn't being saved",
                     "About your saved servers", "About your workspaces"}));
    // The warning is present but empty, so the device key row is still made and its body ends
    // right after "Technical detail: ".
    const QList<StorageWarningBanner::Row> all =
        StorageWarningBanner::rows(storageFacts(true, QString()));
    EXPECT_EQ(all[0].tint, QColor(255, 59, 48));
    EXPECT_TRUE(all[1].body.endsWith(QStringLiteral("Technical detail: ")));
    EXPECT_TRUE(all[1].body.contains(QStringLiteral("stop recognizing this computer.")));

    // The number decides between singular and plural: 1 gives "entry" and 3 gives "entries".
    for (const auto& [count, words] : {std::pair{1, "read 1 saved server entry,"},
                                       std::pair{3, "read 3 saved server entries,"}}) {
        const auto rows = StorageWarningBanner::rows(storageFacts(
            false, std::nullopt, ServerLoadNotice::discardedCorruptServerEntries(count)));
        EXPECT_TRUE(rows[0].body.contains(QLatin1String(words))) << rows[0].body.toStdString();
        EXPECT_EQ(rows[0].icon, "info.circle.fill");
    }
    // A restored server list with unreadable workspaces: a blue row and an orange one.
    const auto mixed = StorageWarningBanner::rows(
        storageFacts(false, std::nullopt, ServerLoadNotice::restoredFromBackup(),
                     WorkspaceLoadNotice::couldNotRead));
    // The storage and device key facts are absent here, so the servers take index 0 and the
    // workspaces index 1.
    EXPECT_EQ(mixed[0].tint, QColor(0, 122, 255));
    EXPECT_EQ(mixed[1].tint, QColor(255, 149, 0));
    EXPECT_EQ(mixed[1].icon, "exclamationmark.triangle.fill");
}

// The view is opened once and the notices are reported afterwards, so the banner has to follow the
// model by itself.
TEST(SettingsView, BannerFollowsTheModelWhileOpenAndStaysAcrossTabs) {
    SettingsRig rig;
    SettingsView& view = rig.open();
    StorageNotices& notices = rig.model->storageNoticesService();
    // An unreadable server list shows until a readable one forgets it.
    notices.reportServerLoadNotice(ServerLoadNotice::couldNotRead());
    EXPECT_EQ(bannerTitles(view), QStringList{"About your saved servers"});
    notices.forgetUnreadableServerList();
    EXPECT_TRUE(view.banner().isHidden());

    notices.reportSecretStorePersistenceFailure(
        QStringLiteral("the Secret Service did not answer"));
    EXPECT_FALSE(view.banner().isHidden());
    EXPECT_EQ(bannerTitles(view), QStringList{"Your device key isn't being saved"});
    // The banner has just appeared; the layout needs a turn of the event loop to move the tabs
    // down below it.
    QTest::qWait(20);
    EXPECT_GT(view.tabs().y(), view.banner().y());

    notices.reportServerLoadNotice(ServerLoadNotice::restoredFromBackup());
    view.tabs().setCurrentIndex(2);
    // The forgotten server notice does not count: the two rows are the device key warning and the
    // restored server list.
    EXPECT_EQ(bannerTitles(view).size(), 2);
    // The rows' tints: orange, then blue, probed at each row's left edge inside its box.
    const QImage image = rig.shot(QStringLiteral("banner"));
    const auto rows = view.banner().findChildren<QWidget*>(QStringLiteral("storageBannerRow"));
    ASSERT_EQ(rows.size(), 2);
    const auto probe = [&](QWidget* row) {
        // The point lies 6 pixels in from the row's right edge, at half its height, mapped to
        // window coordinates to match the picture of the whole window.
        const QPoint at = row->mapTo(rig.window.get(), QPoint(row->width() - 6, row->height() / 2));
        // The picture is in device pixels. At a ratio of 2, the window point (100, 40) is the
        // pixel (200, 80).
        return image.pixelColor(at * image.devicePixelRatio());
    };
    const QColor base = rig.window->palette().color(QPalette::Window);
    const QColor orangeRow = probe(rows[0]);
    const QColor blueRow = probe(rows[1]);
    // Comparing red with blue tells the two tints apart without fixing the exact mix of tint and
    // background.
    EXPECT_GT(orangeRow.red(), orangeRow.blue()) << orangeRow.name().toStdString();
    EXPECT_GT(blueRow.blue(), blueRow.red()) << blueRow.name().toStdString();
    // A row without any tint would have the window's own colour, which this rules out.
    EXPECT_NE(orangeRow, base);
}

TEST(SettingsView, EphemeralStorageShowsTheBannerAndSavesNoSwitch) {
    SettingsRig rig(
        [](AppModelFixture& fixture) { fixture.dependencies.storageIsEphemeral = true; });
    SettingsView& view = rig.open();
    EXPECT_EQ(bannerTitles(view), QStringList{"Changes won't survive quit"});
    rig.shot(QStringLiteral("ephemeral"));
    // The steering tab is not the current one here; click() works on any enabled button, shown or
    // not.
    rig.tab<SteeringTab>().escalationSwitch().click();
    EXPECT_FALSE(rig.model->steering().steeringEscalationEnabled().get());
    // The model has taken the change, but the key must be missing from the written settings
    // altogether, not merely hold some value.
    EXPECT_FALSE(rig.fixture.writtenStandard()->contains("pelicarte.steeringEscalationEnabled"));
}

TEST(SettingsView, SteeringSwitchIsSavedAndAccountCardFollowsTheSession) {
    SettingsRig rig;
    SettingsView& view = rig.open();
    view.tabs().setCurrentIndex(2);
    SteeringTab& steering = rig.tab<SteeringTab>();
    // The switch starts on, so the click further down turns it off.
    EXPECT_TRUE(steering.escalationSwitch().isChecked());
    EXPECT_EQ(rig.text("steeringAccountTitle"), "Not signed in");
    rig.shot(QStringLiteral("steering"));

    steering.escalationSwitch().click();
    EXPECT_FALSE(rig.model->steering().steeringEscalationEnabled().get());
    // A missing key would read as false as well. The second model settles it: steering starts on,
    // so it can be off there only if the value was stored.
    EXPECT_EQ(rig.fixture.writtenStandard()->value("pelicarte.steeringEscalationEnabled").toBool(),
              false);

    rig.gateway().signIn();
    // Read without a wait, so the card has to change during the sign-in call itself.
    EXPECT_EQ(rig.text("steeringAccountTitle"), "Signed in to Norvanta");
    rig.gateway().expire();
    EXPECT_EQ(rig.text("steeringAccountTitle"), "Your session expired — sign in again");

    // A model of the next run reads it back off.
    AppModel& next = rig.fixture.make();
    EXPECT_FALSE(next.steering().steeringEscalationEnabled().get());
}

TEST(SettingsView, SecurityCopiesTheKeyLineAndSaysSoForOneAndAHalfSeconds) {
    SettingsRig rig;
    SettingsView& view = rig.open();
    view.tabs().setCurrentIndex(1);
    SecurityTab& security = rig.tab<SecurityTab>();
    auto* const copy = view.findChild<QPushButton*>(QStringLiteral("copyPublicKey"));
    // The model has not made its key yet.
    QStringList cardTexts;
    // Collects the text of every label on the tab, so the checks do not depend on which card holds
    // a sentence.
    for (const QLabel* label : security.findChildren<QLabel*>())
        cardTexts.append(label->text());
    EXPECT_FALSE(cardTexts.filter("your account password, which the system checks (PAM)").isEmpty())
        << "the password check card says what the check is here";
    EXPECT_TRUE(cardTexts.contains("Password check"));
    EXPECT_TRUE(cardTexts.filter(QRegularExpression("fingerprint|face check")).isEmpty())
        << "no check of another platform is named";
    EXPECT_EQ(rig.text("deviceKeyBox"), "Generating…");
    EXPECT_FALSE(copy->isEnabled());
    rig.shot(QStringLiteral("security-generating"));

    // Runs the task to its end, after which the box and the button are checked without reopening
    // the view.
    runTask(rig.model->deviceKey().ensureDeviceKey());
    const QString key = rig.model->deviceKey().publicKeyOpenSSH().get();
    ASSERT_TRUE(key.startsWith(QStringLiteral("ssh-ed25519 ")));
    EXPECT_EQ(rig.text("deviceKeyBox"), key);
    ASSERT_TRUE(copy->isEnabled());
    // Different text is put there first, so a match afterwards can only come from the press.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), key);
    EXPECT_EQ(copy->text(), "Copied!");
    rig.shot(QStringLiteral("security-copied"));

    // A second press half-way: the first timer ends the label.
    rig.clock.advance(std::chrono::milliseconds(750));
    copy->click();
    // 750 + 749 makes 1499 ms since the first press, so the label still stands. One more
    // millisecond completes the 1500 and ends it, although the second press is only 750 ms old.
    rig.clock.advance(std::chrono::milliseconds(749));
    EXPECT_TRUE(security.copiedRecently());
    rig.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(security.copiedRecently());
    EXPECT_EQ(copy->text(), "Copy public key");
}

TEST(SettingsView, AboutShowsTheVersionLineAndOnlyTheBuildLineIsSelectable) {
    using AboutVersionFormatter::displayVersion;
    EXPECT_EQ(displayVersion(QStringLiteral("1.4"), QStringLiteral("212")),
              "Version 1.4 (build 212)");
    // Both parts are trimmed. A build of blanks drops the brackets, and a missing or blank version
    // falls back to v0.1 while the build is still shown.
    EXPECT_EQ(displayVersion(QStringLiteral(" 1.4 "), QStringLiteral(" \t")), "Version 1.4");
    EXPECT_EQ(displayVersion(std::nullopt, std::nullopt), "Version v0.1");
    EXPECT_EQ(displayVersion(QStringLiteral("  "), QStringLiteral("57")),
              "Version v0.1 (build 57)");
    // A version that is a number and not a string counts as missing, so the fallback is used
    // beside the valid build.
    EXPECT_EQ(AboutTab::appVersion({{"CFBundleShortVersionString", 2}, {"CFBundleVersion", "57"}}),
              "Version v0.1 (build 57)");
    EXPECT_EQ(BuildInfo::displayLine(QString(), QString(), QString()), "Built (development)");

    SettingsRig rig;
    SettingsView& view = rig.open();
    // Index 10 is About, the last of the eleven tabs.
    view.tabs().setCurrentIndex(10);
    rig.shot(QStringLiteral("about"));
    auto* const about = view.findChild<AboutTab*>();
    for (const QLabel* label : about->findChildren<QLabel*>()) {
        const bool selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        // Holds in both directions: the build line has to be selectable, and every other label on
        // the tab must not be.
        EXPECT_EQ(selectable, label->objectName() == "aboutBuildLine")
            << label->text().toStdString();
    }
}

TEST(SettingsView, AccountCardFollowsSignInAndSignOut) {
    SettingsRig rig;
    SettingsView& view = rig.open();
    AccountTab& account = rig.tab<AccountTab>();
    EXPECT_EQ(rig.text("accountTitle"), "Not signed in");
    // The view opens on Account, so isVisible() speaks for the card itself and not for a page that
    // is out of sight.
    EXPECT_FALSE(account.photoCard()->isVisible());
    rig.shot(QStringLiteral("account-signed-out"));

    // Sign in opens one window; a second press raises the same one.
    view.findChild<QPushButton*>(QStringLiteral("signIn"))->click();
    auto* const login = LoginWindowController::shared().window();
    ASSERT_NE(login, nullptr);
    view.findChild<QPushButton*>(QStringLiteral("signIn"))->click();
    EXPECT_EQ(LoginWindowController::shared().window(), login);
    // The controller is shared by the whole process, so the window is deleted here and not left
    // over for later tests.
    delete login;

    // The mint under way: the progress line, with its indicator.
    rig.gateway().identity().holding = true;
    rig.gateway().signIn();
    EXPECT_EQ(rig.text("accountStatus"), "Signing in…");
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("accountSpinner"))->isVisible());
    rig.shot(QStringLiteral("account-signing-in"));

    // Done: the card turns without a touch, the line goes and the photo card comes.
    const int tick = account.statusTick();
    rig.gateway().identity().release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return account.statusTick() == tick + 1; }, 5000));
    EXPECT_EQ(rig.text("accountTitle"), "Signed in to Norvanta");
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("accountStatus"))->isVisible());
    EXPECT_TRUE(account.photoCard()->isVisible());
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("signIn"))->isVisible());
    rig.shot(QStringLiteral("account-signed-in"));

    // Expired: "Sign out", then "Sign in"; the photo card stays.
    rig.gateway().expire();
    auto* const signOut = view.findChild<QPushButton*>(QStringLiteral("signOut"));
    auto* const signIn = view.findChild<QPushButton*>(QStringLiteral("signIn"));
    EXPECT_TRUE(signOut->isVisible());
    EXPECT_TRUE(signIn->isVisible());
    // Both buttons show at once in this state, and their x positions confirm that "Sign out" is on
    // the left.
    EXPECT_LT(signOut->x(), signIn->x());
    EXPECT_TRUE(account.photoCard()->isVisible());
    rig.shot(QStringLiteral("account-expired"));

    // A sign-out that could not be recorded keeps the state and says so.
    runTask(rig.gateway()->signOut());
    EXPECT_EQ(rig.text("accountStatus"), "Sign-out couldn't be saved securely. Please try again.");
}

// Uses a real session and key store over a secret store whose writes can be made to fail. It
// follows the key through four places: the session, the store, the steering service and the
// account card.
TEST(SettingsView, SignOutThatCannotBeRecordedKeepsTheAccountAndSteering) {
    QTemporaryDir folder;
    const auto secretStore = std::make_shared<pelicarte::testing::FlakySecretStore>();
    const auto store = std::make_shared<GatewayKeyStore>(
        secretStore, std::make_shared<QSettings>(folder.filePath(QStringLiteral("gateway.ini")),
                                                 QSettings::IniFormat));
    std::shared_ptr<GatewaySession> session;
    // The session has to be in the dependencies before the model is made. The callback is the
    // place for it, as the fake identity service is already set by then and the client needs its
    // connection.
    SettingsRig rig([&store, &session](AppModelFixture& fixture) {
        session = std::make_shared<GatewaySession>(GatewaySession::Sources{
            store,
            std::make_shared<IdentityClient>(fixture.dependencies.identityService->connection())});
        fixture.dependencies.gatewaySession = session;
    });
    SettingsView& view = rig.open();
    // Each press rebuilds the tab once the store answers; the old content goes at the next turn
    // of the event loop, and so do the model's own queued observers of the key.
    const auto signOut = [&view, &rig] {
        const AccountTab& account = rig.tab<AccountTab>();
        // Taken before the press, so the wait ends when this press has rebuilt the tab and not on
        // an earlier rebuild.
        const int tick = account.statusTick();
        view.findChild<QPushButton*>(QStringLiteral("signOut"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return account.statusTick() == tick + 1; }, 5000));
        // Read before the extra wait, so the result is what steering says at once, without help
        // from observers that are still queued.
        const bool steering = rig.model->steering().hasSteeringAPIKey().get();
        QTest::qWait(20);
        return steering;
    };

    // A completed sign-in turns steering on at once, before any queued observer runs.
    std::optional<bool> steeringAtSignIn;
    QObject::connect(&AppEventBus::shared(), &AppEventBus::didSignIn, &view,
                     [&] { steeringAtSignIn = rig.model->steering().hasSteeringAPIKey().get(); });
    session->applySessionCookie(QStringLiteral("cookie"));
    // The cookie is exchanged for a key by a request, so the session is ready only when the
    // minting has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->isMinting().get(); }, 5000));
    EXPECT_EQ(steeringAtSignIn, true);
    QTest::qWait(20);

    secretStore->failWrites = true;
    // True means that steering still has its key: a sign-out that cannot be written down must not
    // take effect halfway.
    EXPECT_TRUE(signOut());
    EXPECT_EQ(rig.text("accountStatus"), "Sign-out couldn't be saved securely. Please try again.");
    EXPECT_EQ(rig.text("accountTitle"), "Signed in to Norvanta");
    EXPECT_EQ(session->apiKey().get(), QStringLiteral("key-1"));
    EXPECT_TRUE(rig.model->steering().hasSteeringAPIKey().get());
    // Loads the record from the store again, as the session's copy alone would not show that the
    // saved key survived.
    EXPECT_EQ(store->loadCredentialRecord().apiKey, QStringLiteral("key-1"));
    rig.shot(QStringLiteral("account-sign-out-unsaved"));

    secretStore->failWrites = false;
    // The same press with writes working again: now the key is gone from steering at once, and
    // from the store as well.
    EXPECT_FALSE(signOut());
    EXPECT_EQ(rig.text("accountTitle"), "Not signed in");
    EXPECT_FALSE(store->loadCredentialRecord().apiKey);
}

TEST(SettingsView, ProfilePhotoIsScaledDownAndRefusedWhenNotAnImage) {
    // Passes the picture in as JPEG, so the PNG signature shows that it was converted. A refusal
    // gives an invalid size, which then fails the comparison in the caller.
    const auto sizeOf = [](const QImage& image) {
        const std::optional<QByteArray> png =
            ProfilePhotoCard::pngData(encoded(image, "JPEG"), 512);
        EXPECT_TRUE(png && png->startsWith("\x89PNG"));
        return png ? QImage::fromData(*png).size() : QSize();
    };
    // The longer side decides: 2000 becomes 512, a factor of 0.256, so 1000 becomes 256. Pictures
    // already within 512 keep their size and are not enlarged.
    EXPECT_EQ(sizeOf(filled(2000, 1000)), QSize(512, 256));
    EXPECT_EQ(sizeOf(filled(300, 200)), QSize(300, 200));
    EXPECT_EQ(sizeOf(filled(512, 512)), QSize(512, 512));
    EXPECT_FALSE(ProfilePhotoCard::pngData("plain text, not a picture", 512));
    EXPECT_FALSE(ProfilePhotoCard::pngData(QByteArray(), 512));

    // A picture that would decode past the reader's allocation limit is not decoded.
    QImage header(1, 1, QImage::Format_RGB32);
    header.fill(Qt::red);
    QByteArray huge = encoded(header, "PNG");
    // Width and height of the IHDR chunk, then its CRC left stale: the reader refuses on size
    // before it would check anything further.
    const QByteArray side = QByteArray::fromHex("00010000"); // 65536
    // A PNG starts with 8 signature bytes, then 4 of chunk length and 4 of chunk type, so the
    // width is at offset 16 and the height at 20. At 65536 by 65536 with 4 bytes a pixel, decoding
    // would take 16 GiB.
    huge.replace(16, 4, side);
    huge.replace(20, 4, side);
    EXPECT_FALSE(ProfilePhotoCard::pngData(huge, 512));

    // A file over the bound gives no image bytes, and one that cannot be opened gives nothing.
    QTemporaryFile big;
    ASSERT_TRUE(big.open());
    // One byte over is the smallest size that has to be refused. Growing the file with resize()
    // saves writing that much data.
    ASSERT_TRUE(big.resize(ProfilePhotoCard::maxFileBytes + 1));
    EXPECT_EQ(ProfilePhotoCard::readPhotoFile(big.fileName()), QByteArray());
    EXPECT_FALSE(ProfilePhotoCard::readPhotoFile(QStringLiteral("/nonexistent/photo.png")));
    EXPECT_TRUE(
        ProfilePhotoCard::imageNameFilters().constFirst().contains(QStringLiteral("*.png")));
}

// Sorts failures into three sentences: an expired sign-in for 401 and 403, a sign-in that needs
// refreshing, and one general sentence for the rest, including exceptions that are not a
// ProfileError.
TEST(SettingsView, ProfilePhotoFailuresBecomeSentences) {
    using Error = IdentityProfileClient::ProfileError;
    const QString expired = QStringLiteral("Your Norvanta sign-in has expired. Sign out and back "
                                           "in on the Account tab, then try changing your photo "
                                           "again.");
    const QString other =
        QStringLiteral("Couldn’t update your photo. Check your connection and try again.");
    const std::vector<std::pair<std::exception_ptr, QString>> cases = {
        {std::make_exception_ptr(Error::http(401)), expired},
        {std::make_exception_ptr(Error::http(403)), expired},
        {std::make_exception_ptr(Error::notSignedIn()),
         QStringLiteral("Your Norvanta sign-in needs refreshing. Sign out and back in on the "
                        "Account tab, then try changing your photo again.")},
        {std::make_exception_ptr(Error::http(500)), other},
        {std::make_exception_ptr(Error::noAvatar()), other},
        {std::make_exception_ptr(Error::badResponse()), other},
        {std::make_exception_ptr(std::runtime_error("socket")), other},
    };
    for (const auto& [error, sentence] : cases)
        EXPECT_EQ(profilePhotoUploadFailureMessage(error), sentence);
}

TEST(SettingsView, ProfilePhotoUploadsThroughTheIdentityService) {
    SettingsRig rig;
    // Scripted before the sign-in, because this reply carries the organization id that the wait
    // below looks for.
    rig.service.script("me", {HttpReply{200,
                                        {{"Content-Type", "application/json"}},
                                        R"({"id":"u1","organization_id":"org-1"})"}});
    rig.gateway().signIn();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.model->profileAvatarService().profileOrganizationId().has_value(); },
        5000));
    SettingsView& view = rig.open();
    ProfilePhotoCard& card = *rig.tab<AccountTab>().photoCard();
    EXPECT_EQ(card.changeButton().text(), "Add photo…");
    // Requests made so far are subtracted, so patched() starts at 0 and counts this test's uploads
    // only.
    const int patches = [&] { return rig.service.countOf("PATCH", "/api/v1/users/"); }();
    const auto patched = [&] { return rig.service.countOf("PATCH", "/api/v1/users/") - patches; };

    // Not a picture: the sentence, and no request.
    QTemporaryFile text(QDir::tempPath() + QStringLiteral("/XXXXXX.png"));
    ASSERT_TRUE(text.open());
    text.write("hello");
    // The card opens the file by its path, so the bytes must have left this object's buffer first.
    text.flush();
    rig.pickedFile->path = text.fileName();
    card.changeButton().click();
    EXPECT_EQ(card.message(), "That image couldn’t be read. Try a PNG or JPEG.");
    EXPECT_TRUE(card.isError());
    EXPECT_EQ(patched(), 0);

    // A cancelled picker changes nothing.
    rig.pickedFile->path.reset();
    card.changeButton().click();
    EXPECT_EQ(card.message(), "That image couldn’t be read. Try a PNG or JPEG.");

    // Held, then answered 200: the progress line, then the green sentence and "Change…".
    QTemporaryFile photo(QDir::tempPath() + QStringLiteral("/XXXXXX.jpg"));
    ASSERT_TRUE(photo.open());
    photo.write(encoded(filled(2000, 1000), "JPEG"));
    photo.flush();
    rig.pickedFile->path = photo.fileName();
    // Three answers for the three uploads that follow, used in order: 200, then 500, then 401.
    rig.service.script("users/u1", {HttpReply{200, {{"Content-Type", "application/json"}}, "{}"},
                                    HttpReply{500, {}, "{}"}, HttpReply{401, {}, "{}"}});
    // Held before the press, so the upload cannot finish before the progress state has been
    // checked.
    rig.service.hold("users/u1");
    card.changeButton().click();
    EXPECT_TRUE(card.uploading());
    EXPECT_FALSE(card.changeButton().isEnabled());
    // Waits until the request has reached the service; the card is still uploading then, as the
    // reply is held back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return patched() == 1; }, 5000));
    rig.shot(QStringLiteral("photo-uploading"));
    rig.service.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.uploading(); }, 5000));
    EXPECT_FALSE(card.isError());
    EXPECT_EQ(card.message(),
              "Photo updated. It now shows everywhere your Norvanta account appears.");
    EXPECT_EQ(card.changeButton().text(), "Change…");
    rig.shot(QStringLiteral("photo-updated"));

    rig.service.hold(QByteArray());
    // The picked path is unchanged, so the same photo is sent again and meets the 500.
    card.changeButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.uploading(); }, 5000));
    EXPECT_EQ(card.message(), "Couldn’t update your photo. Check your connection and try again.");

    // A 401 expires the session; the sentence stays on the card.
    card.changeButton().click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.uploading(); }, 5000));
    EXPECT_TRUE(card.message()->startsWith(QStringLiteral("Your Norvanta sign-in has expired.")));
    // The refused upload reaches beyond the photo card: the session itself is marked expired, and
    // the account title follows.
    EXPECT_TRUE(rig.gateway()->sessionExpired().get());
    EXPECT_EQ(rig.text("accountTitle"), "Your session expired — sign in again");
    rig.shot(QStringLiteral("photo-expired"));
    (void)view;
}

TEST(SettingsView, KeyboardReachesEveryControlAndTheAuditPasses) {
    SettingsRig rig;
    // The key is made before the view opens, so the security tab is audited with its copy button
    // enabled.
    runTask(rig.model->deviceKey().ensureDeviceKey());
    SettingsView& view = rig.open();
    // Account, Security, Steering and About. Each is made current first, and the wait lets its
    // layout settle before the audit.
    for (int index : {0, 1, 2, 10}) {
        view.tabs().setCurrentIndex(index);
        QTest::qWait(20);
        const auto audit = pelicarte::testing::auditAccessibility(*rig.window);
        EXPECT_TRUE(audit.passed()) << "tab " << index << ": " << audit.report();
    }
    // Ctrl+Tab and Ctrl+PageDown move on a tab.
    view.tabs().setCurrentIndex(0);
    // The keys are sent to the tab bar, so it takes the focus first.
    view.tabs().tabBar()->setFocus();
    QTest::keyClick(view.tabs().tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.tabs().currentIndex(), 1);
    QTest::keyClick(view.tabs().tabBar(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(view.tabs().currentIndex(), 2);
    // Goes back to tab 1 and forward again to 2. If Page Up did nothing, Page Down would end on 3.
    QTest::keyClick(view.tabs().tabBar(), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(view.tabs().tabBar(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(view.tabs().currentIndex(), 2);
    // Space presses the focused switch.
    auto& escalation = rig.tab<SteeringTab>().escalationSwitch();
    // Tab 2 is Steering and is current by now, so its switch is on screen and can take the focus.
    escalation.setFocus();
    QTest::keyClick(&escalation, Qt::Key_Space);
    // The switch starts on, so one press of Space leaves it off in the model.
    EXPECT_FALSE(rig.model->steering().steeringEscalationEnabled().get());
}

TEST(SettingsView, TheMainWindowsSettingsRouteShowsItOnAccount) {
    pelicarte::testing::MainFrameRig rig;
    pelicarte::testing::FrameWindow& frame = rig.open();
    // Goes through the event bus of the main window, so the route itself is tested and not a
    // settings view built by hand.
    Q_EMIT frame.bus->openSidebar(WindowRequestInfo::selection(SidebarSelection::settings()));
    QTest::qWait(20);
    auto* const view = frame.window->findChild<SettingsView*>();
    // Stops the test here if the route made no view, as the lines below use the pointer.
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->tabs().currentIndex(), 0);
    // It fills the detail column.
    EXPECT_EQ(view->size(), view->parentWidget()->size());
    pelicarte::testing::keepScreenshot(frame.window->grab().toImage(),
                                       QStringLiteral("settings-main-window-route"));
}

} // namespace settings_view_gui_test
