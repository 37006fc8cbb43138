/*
 * Answers the owner password prompt the way a person would and checks what the owner check and the
 * saved-login gate make of it. Running a check blocks the test until the prompt is answered, so
 * each test first sets up its steps with whenPrompt() or the helpers built on it, and only then
 * starts the check. Timers then watch the top-level windows from the event loop and act on the
 * prompt once it is ready. The passwords are tried against a real account that is prepared once
 * for the whole suite.
 */
#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/account/OwnerCheck.h"
#include "PelicarteKit/account/OwnerPasswordDialog.h"

#include "PelicarteCore/ssh/SSHError.h"

#include "support/AccessibilityAudit.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/model/AppModelFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using PromptStep = std::function<void(OwnerPasswordDialog&)>;

// The button's enabled state also tells whether a check is running, which is what idle() reads.
QPushButton* okButton(OwnerPasswordDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// No password check is running.
bool idle(OwnerPasswordDialog& dialog) {
    return okButton(dialog)->isEnabled();
}

// Types the password and presses OK.
void submit(OwnerPasswordDialog& dialog, const QString& password) {
    // The field is found by its object name, so a rename in the dialog has to be made here as
    // well.
    dialog.findChild<QLineEdit*>(QStringLiteral("ownerPassword"))->setText(password);
    okButton(dialog)->click();
}

// Guarded pointers, because whenPrompt() keeps this list across timer ticks: a closed dialog turns
// null there, so a new one at the same memory address isn't taken for the old one.
QList<QPointer<OwnerPasswordDialog>> promptsUp() {
    QList<QPointer<OwnerPasswordDialog>> prompts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<OwnerPasswordDialog*>(widget))
            prompts.append(dialog);
    return prompts;
}

// The result of saving is ignored, so a picture that can't be written doesn't fail the test.
void keepShot(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    widget.grab().save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name +
                       QStringLiteral(".png"));
}

class OwnerCheckGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { user = testing::SshServer::ensurePasswordAccount(); }
    static QString user;

    // Runs step on the owner prompt once it is on screen and ready says so. Only a prompt opened
    // after the step was set counts: one already up belongs to someone else. A step whose prompt
    // never comes ends with its test, so it never answers a later test's prompt.
    void whenPrompt(std::function<bool(OwnerPasswordDialog&)> ready, PromptStep step) {
        // Being a child of m_polls, the timer is destroyed with the fixture if its prompt never
        // comes.
        auto* poll = new QTimer(&m_polls);
        // The list of earlier prompts is taken now, when the step is set, and not at each tick.
        QObject::connect(poll, &QTimer::timeout, [poll, ready, step, earlier = promptsUp()] {
            for (const QPointer<OwnerPasswordDialog>& dialog : promptsUp())
                if (!earlier.contains(dialog) && dialog->isVisible() && ready(*dialog)) {
                    // Stopped before the step runs, so that a step which lets events through can't
                    // be started twice. The timer is deleted later and not here, since it owns the
                    // lambda that is running and the step inside it.
                    poll->stop();
                    poll->deleteLater();
                    step(*dialog);
                    return;
                }
        });
        poll->start(20);
    }

    // Once a refusal is shown, step runs on the still open prompt.
    void afterRefusal(PromptStep step) {
        // Waiting for a refusal text as well keeps this step from firing on the untouched prompt,
        // so it can be set together with submitFirst() before the prompt opens.
        whenPrompt(
            [](OwnerPasswordDialog& dialog) { return idle(dialog) && !dialog.refusal().isEmpty(); },
            std::move(step));
    }

    void submitFirst(const QString& password) {
        whenPrompt(idle, [password](OwnerPasswordDialog& dialog) { submit(dialog, password); });
    }

private:
    QObject m_polls;
};

QString OwnerCheckGuiTest::user;

TEST_F(OwnerCheckGuiTest, AWrongPasswordIsSaidSoAndTheRightOneOnASecondTryPasses) {
    ASSERT_TRUE(OwnerCheck::canEvaluate());
    QString shownReason;
    QString refusal;
    bool fieldCleared = false;
    testing::AccessibilityAudit audit;
    submitFirst(QStringLiteral("not-the-password"));
    // Texts, refusal and field state are copied while the prompt is open; the checks come after it
    // has been answered and may be gone.
    afterRefusal([&](OwnerPasswordDialog& dialog) {
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible())
                shownReason += label->text() + "\n";
        refusal = dialog.refusal();
        fieldCleared =
            dialog.findChild<QLineEdit*>(QStringLiteral("ownerPassword"))->text().isEmpty();
        keepShot(dialog, QStringLiteral("owner-password-refused"));
        audit = testing::auditAccessibility(dialog);
        // Has to come last, as the right password ends the prompt.
        submit(dialog, testing::SshServer::accountPassword());
    });
    EXPECT_TRUE(testing::runTask(OwnerCheck::authorizeAs("Turn on live debug", user)));
    EXPECT_TRUE(shownReason.contains("Turn on live debug")) << shownReason.toStdString();
    EXPECT_TRUE(shownReason.contains("Enter the password for " + user))
        << shownReason.toStdString();
    EXPECT_EQ(refusal, "That password wasn't right.");
    EXPECT_TRUE(shownReason.contains(refusal));
    EXPECT_TRUE(fieldCleared);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

TEST_F(OwnerCheckGuiTest, CancelIsARefusalWithOrWithoutAWrongTryBefore) {
    // The first round closes the dialog directly, the second presses Cancel after a wrong try;
    // both must come back as false and not as an error.
    whenPrompt(idle, [](OwnerPasswordDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(testing::runTask(OwnerCheck::authorizeAs("Send diagnostics", user)));

    submitFirst(QStringLiteral("not-the-password"));
    afterRefusal([](OwnerPasswordDialog& dialog) {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(testing::runTask(OwnerCheck::authorize("Send diagnostics")));
}

// The saved-login gate over the real prompt: the first use in the run asks, later ones do not;
// a cancelled prompt is the gate's refusal.
TEST_F(OwnerCheckGuiTest, TheStoredCredentialGateAsksOnceThroughPam) {
    testing::AppModelFixture fixture;
    int prompts = 0;
    // Set before make(), so that the model is built with it. It counts the prompts and passes each
    // request on to the real check.
    fixture.ownerAuthorization = [&prompts](QString reason) {
        ++prompts;
        return OwnerCheck::authorizeAs(std::move(reason), user);
    };
    fixture.make();
    Server cancelled = testing::namedServer(QStringLiteral("Cancelled"));
    cancelled.authMethod = ServerAuthMethod::password(QStringLiteral("a"));
    whenPrompt(idle, [](OwnerPasswordDialog& dialog) { dialog.reject(); });
    // The gate reports a cancelled prompt by throwing, so returning normally counts as a failure.
    try {
        testing::runTask(
            fixture.credentialGateAsking().authorizeStoredCredentialAccessBeforeConnection(
                cancelled));
        ADD_FAILURE() << "went ahead unconfirmed";
    } catch (const SSHError& error) {
        EXPECT_EQ(error.message(), "That wasn't confirmed, so Pelicarte did not connect.");
    }

    Server confirmed = testing::namedServer(QStringLiteral("Confirmed"));
    confirmed.authMethod = ServerAuthMethod::password(QStringLiteral("b"));
    submitFirst(testing::SshServer::accountPassword());
    testing::runTask(
        fixture.credentialGateAsking().authorizeStoredCredentialAccessBeforeConnection(confirmed));
    // One prompt was cancelled and one confirmed. The cancelled one left no approval behind, or
    // the second login would have gone through with the count still at 1.
    EXPECT_EQ(prompts, 2);
    testing::runTask(
        fixture.credentialGateAsking().authorizeStoredCredentialAccessBeforeConnection(confirmed));
    EXPECT_EQ(prompts, 2) << "the second use of a confirmed login asks nothing";
}

} // namespace
} // namespace pelicarte
