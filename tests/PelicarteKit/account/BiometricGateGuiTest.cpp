/*
 * Drives the real owner password dialog from a timer while the test waits for the gate's answer.
 * The answer has to be armed with answerPrompt() before authorize() is run, because runTask()
 * doesn't return until the prompt is settled.
 */
#include "PelicarteKit/account/BiometricGate.h"
#include "PelicarteKit/account/OwnerPasswordDialog.h"

#include "support/RunTask.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Answers the owner prompt once it is on screen.
void answerPrompt(std::function<void(OwnerPasswordDialog*)> answer) {
    // The timer outlives this function, so it lives on the heap and its lambda holds copies of the
    // pointer and the answer.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<OwnerPasswordDialog*>(widget);
                dialog && dialog->isVisible()) {
                // Deleted later because this code runs inside the timer's own signal.
                poll->deleteLater();
                answer(dialog);
                return;
            }
    });
    poll->start(20);
}

TEST(BiometricGateGuiTest, AsksWithTheReasonAndNeverApprovesWithoutTheRightPassword) {
    ASSERT_TRUE(BiometricGate::canEvaluate());
    QString shownReason;
    answerPrompt([&](OwnerPasswordDialog* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            shownReason += label->text() + "\n";
        // Accepting the dialog is not enough: with a wrong password the gate still has to return
        // false.
        dialog->findChild<QLineEdit*>()->setText("not-the-password");
        dialog->accept();
    });
    EXPECT_FALSE(testing::runTask(BiometricGate::authorize("Turn on live debug")));
    EXPECT_TRUE(shownReason.contains("Turn on live debug")) << shownReason.toStdString();

    answerPrompt([](OwnerPasswordDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(testing::runTask(BiometricGate::authorize("Send diagnostics")));
}

} // namespace
} // namespace pelicarte
