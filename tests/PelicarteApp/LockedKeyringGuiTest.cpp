#include "AppProcess.h"

#include "PelicarteCore/persistence/SecretStore.h"

#include "support/SecretServiceBus.h"
#include "support/StandInPrompter.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

namespace pelicarte {
namespace locked_keyring_gui_test {

using testing::AppHome;
using testing::AppProcess;
using testing::SecretServiceBus;
using testing::StandInPrompter;
using testing::waitUntil;

// A user signed in once, and the login keyring is locked when Pelicarte starts: its first window
// paints while the keyring's prompt is still open, the sign-in is asked for once, after the
// window, a second start meanwhile goes to the running copy, and a dismissed prompt asks nothing
// more.
TEST(LockedKeyringGuiTest, TheFirstWindowPaintsWhileTheUnlockPromptWaits) {
    SecretServiceBus bus;
    SecretStore(QStringLiteral("com.norvanta.pelicarte"))
        .save(QByteArrayLiteral("{}"), QStringLiteral("gateway_credential_v2"));
    bus.lockLoginCollection();
    StandInPrompter prompter(StandInPrompter::Answer::hold);
    AppHome home;
    home.sessionBus = QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS"));

    AppProcess app(home);
    EXPECT_TRUE(app.waitForFirstPaint(10000)) << "no window painted while the prompt waited";
    EXPECT_EQ(prompter.prompts() - prompter.open(), 0)
        << "the window painted only once the unlock prompt was answered";
    EXPECT_TRUE(waitUntil([&] { return prompter.open() == 1; }, 10000))
        << "the sign-in was not asked for after the window";

    // A second start meanwhile hands over to the running copy, which answers, and ends.
    AppProcess second(home);
    EXPECT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.process().exitCode(), 0) << second.standardError().toStdString();
    EXPECT_EQ(app.process().state(), QProcess::Running);

    prompter.cancelOpen();
    // Nothing else at the start asks again.
    QThread::msleep(2000);
    EXPECT_EQ(prompter.prompts(), 1);
    EXPECT_EQ(app.process().state(), QProcess::Running);
}

} // namespace locked_keyring_gui_test
} // namespace pelicarte
